// A stand-in for the interpreter, so the script driver can be tested before
// the interpreter runs scripts. It reads the script named by argv[1] (relative,
// so it only works in the script's directory) and obeys its lines that start
// with '@'; every other line is ignored:
//   @out [TEXT]      TEXT plus "\n" on stdout
//   @out-raw TEXT    TEXT on stdout, no newline
//   @err [TEXT]      TEXT plus "\n" on stderr
//   @args            each argument after the file name on its own stdout line
//   @cwd             the last component of the working directory on stdout
//   @sleep SECONDS   sleeps
//   @flood BYTES     that many 'x' bytes on stdout, in lines of 64
//   @abort           ends by SIGABRT
//   @exit N          the exit code once all lines are done (default 0)
//   @tmplist         every file below $TEST_TMPDIR, relative and sorted, one a line
//   @tmpcat NAME     the bytes of $TEST_TMPDIR/NAME on stdout
//   @tmpwrite NAME   makes the file $TEST_TMPDIR/NAME
//   @tmpcwd          "tmpdir" when the working directory is $TEST_TMPDIR, else "elsewhere"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include <unistd.h>

namespace {

bool command(const std::string &line, const char *name, std::string &rest) {
    std::string prefix = name;
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (line.size() == prefix.size()) {
        rest.clear();
        return true;
    }
    if (line[prefix.size()] != ' ')
        return false;
    rest = line.substr(prefix.size() + 1);
    return true;
}

std::filesystem::path temporaryDirectory() {
    const char *path = std::getenv("TEST_TMPDIR");
    return path ? path : "/nonexistent-TEST_TMPDIR";
}

void listTemporaryFiles() {
    std::set<std::string> names;
    std::error_code failure;
    const std::filesystem::path root = temporaryDirectory();
    for (auto it = std::filesystem::recursive_directory_iterator(root, failure);
         !failure && it != std::filesystem::recursive_directory_iterator(); it.increment(failure))
        if (it->is_regular_file())
            names.insert(std::filesystem::relative(it->path(), root).string());
    for (const std::string &name : names)
        std::printf("%s\n", name.c_str());
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fputs("stand-in: no script\n", stderr);
        return 99;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "stand-in: cannot open %s\n", argv[1]);
        return 99;
    }
    int exitCode = 0;
    std::string line, rest;
    while (std::getline(in, line)) {
        if (command(line, "@out", rest)) {
            std::printf("%s\n", rest.c_str());
        } else if (command(line, "@out-raw", rest)) {
            std::fputs(rest.c_str(), stdout);
        } else if (command(line, "@err", rest)) {
            std::fprintf(stderr, "%s\n", rest.c_str());
        } else if (command(line, "@args", rest)) {
            for (int i = 2; i < argc; i++)
                std::printf("%s\n", argv[i]);
        } else if (command(line, "@cwd", rest)) {
            char cwd[4096];
            std::string path = getcwd(cwd, sizeof(cwd)) ? cwd : "?";
            std::printf("%s\n", path.substr(path.rfind('/') + 1).c_str());
        } else if (command(line, "@sleep", rest)) {
            std::fflush(stdout);
            sleep(static_cast<unsigned>(std::atoi(rest.c_str())));
        } else if (command(line, "@flood", rest)) {
            long bytes = std::atol(rest.c_str());
            for (long i = 0; i < bytes; i++)
                std::fputc(i % 64 == 63 ? '\n' : 'x', stdout);
        } else if (command(line, "@abort", rest)) {
            std::fflush(stdout);
            std::abort();
        } else if (command(line, "@tmplist", rest)) {
            listTemporaryFiles();
        } else if (command(line, "@tmpcat", rest)) {
            std::ifstream file(temporaryDirectory() / rest, std::ios::binary);
            std::fflush(stdout);
            std::cout << file.rdbuf() << std::flush;
        } else if (command(line, "@tmpwrite", rest)) {
            std::ofstream(temporaryDirectory() / rest) << "x";
        } else if (command(line, "@tmpcwd", rest)) {
            std::error_code failure;
            const bool same = std::filesystem::equivalent(std::filesystem::current_path(), temporaryDirectory(), failure);
            std::printf("%s\n", same ? "tmpdir" : "elsewhere");
        } else if (command(line, "@exit", rest)) {
            exitCode = std::atoi(rest.c_str());
        }
    }
    return exitCode;
}
