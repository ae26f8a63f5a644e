/*
 * Starts a program with fork and exec, gathers its two output streams under a time limit and a
 * size limit, and turns the outcome into a ChildResult or a sentence. All memory the child needs
 * is prepared before the fork. After it, a status pipe tells the parent whether exec worked, a
 * poll loop drains stdout and stderr, and a second loop waits for the exit. The process group is
 * killed before the child is reaped, an order that keeps its id valid.
 */
#include "tests/scripts/driver/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace Orvanel {

namespace {

using Clock = std::chrono::steady_clock;

// Each value is set before the call it stands for, so the one sent back names the call that
// failed.
enum StartStage { StageChdir = 1, StageRedirect = 2, StageExec = 3 };

// The -1 makes a second call harmless and also marks a stream as finished for the poll loop in
// runChild.
void closeFd(int &fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// A pipe whose ends do not leak into the child past exec.
bool makePipe(int fds[2]) {
    if (pipe(fds) != 0)
        return false;
    // The child's copies made by dup2 onto 1 and 2 do not inherit this flag, so they alone survive
    // exec.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
}

// With 0, 1 or 2 closed, a new pipe could take that number and dup2 onto
// itself would keep close-on-exec set; fill them with /dev/null first.
void ensureStandardFds() {
    for (;;) {
        // open takes the lowest free number: with 0 and 2 closed it returns 0, then 2, then for
        // example 3, which is closed again. The low ones stay open in the driver.
        int fd = open("/dev/null", O_RDWR);
        if (fd < 0)
            return;
        if (fd > 2) {
            close(fd);
            return;
        }
    }
}

// Between fork and exec: only async-signal-safe calls. A failure is sent to
// the parent as {stage, errno} through the close-on-exec status pipe.
[[noreturn]] void childSide(char *const argv[], char *const envp[], const char *directory, int in, int out,
                            int err, int status) {
    // The child's pid becomes its group id, which the later kill(-pid) relies on. The parent waits
    // for the status pipe first, so the group exists by then.
    setpgid(0, 0);
    // Ignored signals stay ignored across exec (the driver ignores SIGPIPE).
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // SIGKILL and SIGSTOP refuse a new action; that error is harmless and ignored.
    for (int s = 1; s < 32; s++)
        sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    // A blocked signal mask also survives exec, so it is emptied here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int stage = StageChdir;
    if (directory[0] == 0 || chdir(directory) == 0) {
        stage = StageRedirect;
        if (dup2(in, 0) >= 0 && dup2(out, 1) >= 0 && dup2(err, 2) >= 0) {
            stage = StageExec;
            execve(argv[0], argv, envp);
        }
    }
    int message[2] = {stage, errno};
    ssize_t written = write(status, message, sizeof(message));
    (void)written;
    // _exit skips the exit handlers and stdio buffers copied from the driver, which would
    // otherwise run or be written twice.
    _exit(127);
}

// The driver's environment with the request's entries put over it; built
// before fork, as the child may call only async-signal-safe functions.
std::vector<char *> childEnvironment(const std::vector<std::string> &entries) {
    // The pointers are borrowed from environ and from the entries, so neither may change before
    // the fork.
    std::vector<char *> envp;
    for (char **variable = environ; *variable; variable++) {
        const char *equals = std::strchr(*variable, '=');
        // The length includes the '=': for "PATH=/bin" it is 5, so an entry "PATH=/x" replaces it
        // and "PATHEXT=y" does not.
        const size_t nameLength = equals ? static_cast<size_t>(equals - *variable) + 1 : std::strlen(*variable);
        bool replaced = false;
        for (const std::string &entry : entries)
            replaced = replaced || entry.compare(0, nameLength, *variable, nameLength) == 0;
        if (!replaced)
            envp.push_back(*variable);
    }
    for (const std::string &entry : entries)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    return envp;
}

int waitBlocking(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void sleepMilliseconds(long ms) {
    // ms must stay below 1000, as tv_nsec has to be less than a whole second.
    struct timespec ts = {0, ms * 1000000L};
    nanosleep(&ts, nullptr);
}

// Milliseconds left until the deadline, rounded up so the poll never wakes early forever.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    // 1500 microseconds give 2 and a single one gives 1, so 0 is left to mean that the deadline
    // has passed.
    long long ms = (left + 999) / 1000;
    // The cap keeps the value within an int; a longer wait simply takes several rounds of the poll
    // loop.
    return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

} // namespace

ChildResult runChild(const ChildRequest &request) {
    ChildResult result;
    // A fresh result already says StartFailed, so the early returns only fill in startError.
    if (request.argv.empty()) {
        result.startError = "no program given";
        return result;
    }
    ensureStandardFds();
    std::vector<char *> argv;
    for (const std::string &arg : request.argv)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp = childEnvironment(request.environment);

    int outPipe[2], errPipe[2], statusPipe[2];
    if (!makePipe(outPipe)) {
        result.startError = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    if (!makePipe(errPipe)) {
        result.startError = std::string("pipe: ") + std::strerror(errno);
        close(outPipe[0]), close(outPipe[1]);
        return result;
    }
    if (!makePipe(statusPipe)) {
        result.startError = std::string("pipe: ") + std::strerror(errno);
        close(outPipe[0]), close(outPipe[1]), close(errPipe[0]), close(errPipe[1]);
        return result;
    }
    int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // A failed open skips the fork and shares its error path, with errno still set by open.
    pid_t pid = devNull < 0 ? -1 : fork();
    if (pid == 0)
        childSide(argv.data(), envp.data(), request.directory.c_str(), devNull, outPipe[1], errPipe[1],
                  statusPipe[1]);
    // Saved at once, since the close calls below may change errno.
    int forkErrno = errno;
    closeFd(devNull);
    // While the parent held these write ends, its reads would never see the end of the pipes.
    close(outPipe[1]), close(errPipe[1]), close(statusPipe[1]);
    int fds[2] = {outPipe[0], errPipe[0]};
    if (pid < 0) {
        result.startError = std::string("cannot start a process: ") + std::strerror(forkErrno);
        closeFd(fds[0]), closeFd(fds[1]), close(statusPipe[0]);
        return result;
    }

    // The status pipe closes on a successful exec, or carries the failure.
    int message[2];
    // This read blocks until the child has run exec or failed. End of file with nothing read means
    // exec succeeded; a full message means it did not.
    size_t got = 0;
    while (got < sizeof(message)) {
        ssize_t n = read(statusPipe[0], reinterpret_cast<char *>(message) + got, sizeof(message) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(statusPipe[0]);
    if (got == sizeof(message)) {
        waitBlocking(pid);
        closeFd(fds[0]), closeFd(fds[1]);
        const char *what = message[0] == StageChdir    ? "cannot change to directory "
                           : message[0] == StageRedirect ? "cannot redirect the output of "
                                                         : "cannot run ";
        std::string target = message[0] == StageChdir ? request.directory : request.argv[0];
        result.startError = what + target + ": " + std::strerror(message[1]);
        return result;
    }

    // The clock starts only now, so the time spent on starting the program does not count.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(request.timeoutSeconds));
    std::string *sinks[2] = {&result.out, &result.err};
    bool killed = false;
    std::vector<char> buffer(65536);
    while (fds[0] >= 0 || fds[1] >= 0) {
        struct pollfd pfds[2];
        int count = 0;
        // Maps a poll slot back to its stream: once stdout is closed, stderr sits in slot 0 and
        // which[0] is 1.
        int which[2];
        for (int i = 0; i < 2; i++) {
            if (fds[i] >= 0) {
                pfds[count] = {fds[i], POLLIN, 0};
                which[count++] = i;
            }
        }
        // Checked before every poll, so a child that writes without pause is stopped too.
        int wait = millisecondsLeft(deadline);
        if (wait == 0) {
            result.end = ChildResult::End::TimedOut;
            killed = true;
            break;
        }
        int ready = poll(pfds, count, wait);
        if (ready < 0 && errno != EINTR) {
            // Cannot watch the pipes any more: give up on the child.
            result.end = ChildResult::End::TimedOut;
            killed = true;
            break;
        }
        for (int k = 0; k < count && ready > 0; k++) {
            // A hang-up also sets revents; the read then returns 0 and the stream is closed.
            if (pfds[k].revents == 0)
                continue;
            int i = which[k];
            ssize_t n = read(fds[i], buffer.data(), buffer.size());
            if (n > 0) {
                sinks[i]->append(buffer.data(), static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(fds[i]);
            }
            // Tested after the append, so the text kept may pass the limit by up to one buffer.
            // Exactly maxOutputBytes is still allowed, and describeEnd uses the excess to name the
            // stream.
            if (sinks[i]->size() > request.maxOutputBytes) {
                result.end = ChildResult::End::OutputLimit;
                killed = true;
            }
        }
        if (killed)
            break;
    }

    // Both pipes closed: the child is ending, or has closed them and runs on.
    while (!killed) {
        siginfo_t info;
        std::memset(&info, 0, sizeof(info));
        // WNOWAIT leaves the zombie in place for the group kill below. With WNOHANG and no exit
        // yet, the call succeeds with si_pid 0, hence the check against pid.
        int rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (rc == 0 && info.si_pid == pid)
            break;
        if (rc < 0 && errno != EINTR)
            break;
        if (millisecondsLeft(deadline) == 0) {
            result.end = ChildResult::End::TimedOut;
            killed = true;
            break;
        }
        sleepMilliseconds(5);
    }

    // The zombie is not reaped yet, so its id still names its group alone.
    kill(-pid, SIGKILL);
    // A child that moved to another group misses the signal above, and waitBlocking would then
    // last as long as it runs.
    if (killed)
        kill(pid, SIGKILL);
    closeFd(fds[0]), closeFd(fds[1]);
    int status = waitBlocking(pid);
    // After a kill, end already holds the reason, and the status would only show our own SIGKILL.
    if (!killed) {
        if (WIFEXITED(status)) {
            result.end = ChildResult::End::Exited;
            result.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.end = ChildResult::End::Signalled;
            result.code = WTERMSIG(status);
        }
    }
    return result;
}

// The request must be the one given to runChild, since the limits in the text are taken from it.
std::string describeEnd(const ChildResult &result, const ChildRequest &request) {
    char text[160];
    switch (result.end) {
    case ChildResult::End::Exited:
        std::snprintf(text, sizeof(text), "exit code %d", result.code);
        return text;
    case ChildResult::End::Signalled:
        std::snprintf(text, sizeof(text), "terminated by signal %d (%s)", result.code, strsignal(result.code));
        return text;
    case ChildResult::End::TimedOut:
        std::snprintf(text, sizeof(text), "timed out after %g s (killed)", request.timeoutSeconds);
        return text;
    // If both streams passed the limit in the same round, stdout is named.
    case ChildResult::End::OutputLimit:
        std::snprintf(text, sizeof(text), "wrote more than %zu bytes to %s (killed)", request.maxOutputBytes,
                      result.out.size() > request.maxOutputBytes ? "stdout" : "stderr");
        return text;
    case ChildResult::End::StartFailed:
        return result.startError;
    }
    return "unknown end";
}

} // namespace Orvanel
