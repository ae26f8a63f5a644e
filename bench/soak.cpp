// A long-running script must stay flat. Each round makes an object of every
// class a script can make and lets it go as the language asks (delete for
// native objects made with new, the last reference for the managed ones and
// for arrays and maps, delete for script objects with an array member and a
// destructor), attaches document nodes and deletes their roots, and gives
// every reader damaged files of its format: a cut one and one with scrambled
// bytes, made from the fuzz corpus. Resident memory after 1e4 and after 1e5
// rounds: what a round leaves behind shows as growth. The readers' messages
// go to /dev/null while the rounds run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/RoundsMemory.h"
#include "bench/support/ScriptFile.h"
#include "script/runtime/Interpreter.h"
#include "script/values/Variable.h"

using namespace Orvanel;

namespace {

const char *const SCRIPT = R"(
int dropped = 0;
int gone = 0;
string folder;
class Holder {
    int values[0];
    string name;
    Holder(int i) { values.append(i); values.append("text"); name = "h" + i; }
    ~Holder() { dropped++; }
};
class Child : Holder {
    Holder inner;
    Child(int i) : Holder(i) { inner = new Holder(i + 1); }
    ~Child() { delete inner; }
};
string images[] = ("exr", "tif", "png", "jpg", "psd", "dds");
string meshes[] = ("obj", "ply", "dae");

void natives(int i) {
    Expression expression = new Expression("1 + 2");
    expression.run();
    delete expression;
    Reflection reflection = new Reflection("::");
    delete reflection;
    Dir dir = new Dir(folder);
    delete dir;
    File file = new File(folder + "/cut.json", "rb");
    delete file;
    Blob blob = new Blob();
    blob.writeString("soak");
    delete blob;
    Socket socket = new Socket(SOCKET_SOCKET_TYPE_DGRAM);
    delete socket;
    SSLSocket secure = new SSLSocket();
    delete secure;
    VeskValue value = new VeskValue("[1 2 3]");
    delete value;
    VeskArg arg = new VeskArg();
    delete arg;
    VeskNode vesk = new VeskNode();
    vesk.parse("node n = 1 { child c = 2 }");
    VeskValue held = vesk.getValue();
    delete vesk;
    SplineGraph graph = new SplineGraph();
    delete graph;
    Path path = new Path();
    delete path;
    Mesh mesh = new Mesh();
    BoundBox box = mesh.getBoundBox();
    delete mesh;
    BoundSphere sphere = new BoundSphere();
    BoundBox made = new BoundBox();
    BoundFrustum frustum = new BoundFrustum();
    OGUID guid = new OGUID();
    delete guid;
    Palette palette = new Palette();
    delete palette;
    Image image = new Image();
    image.create2D(4, 4, IMAGE_FORMAT_RGBA8);
    ImageConverter converter = new ImageConverter();
    Curve2d curve = new Curve2d();
    delete curve;
    RegExp regexp = new RegExp("a+b");
    regexp.match("aab");
    delete regexp;
    if (i % 100 == 0) {
        Async async = new Async();
        delete async;
    }
}

// Handles to nodes that their root took along read as deleted; a node taken
// out of its tree dies with its last reference.
void documents() {
    Json json = new Json();
    json.addChild(new Json("child"));
    Json kept = json.addChild(new Json("second"));
    Json loose = new Json("loose");
    json.addChild(loose);
    Json removed = json.removeChild(loose);
    delete json;
    gone += is_deleted(kept) + is_deleted(removed);
    Xml xml = new Xml("root");
    xml.addChild(new Xml("child"));
    Xml child = xml.getChild(0);
    delete xml;
    gone += is_deleted(child);
}

void scripts(int i) {
    Holder holder = new Holder(i);
    delete holder;
    Child child = new Child(i);
    delete child;
    int list[0];
    for (int k = 0; k < 4; k++) list.append(k);
    int map[] = ("a": 1);
    map["b" + i % 7] = list.size();
}

void readers() {
    for (int k = 0; k < images.size(); k++) {
        Image cut = new Image();
        cut.load(folder + "/cut." + images[k]);
        Image scrambled = new Image();
        scrambled.load(folder + "/scrambled." + images[k]);
    }
    for (int k = 0; k < meshes.size(); k++) {
        Mesh cut = new Mesh();
        cut.load(folder + "/cut." + meshes[k]);
        delete cut;
        Mesh scrambled = new Mesh();
        scrambled.load(folder + "/scrambled." + meshes[k]);
        delete scrambled;
    }
    Xml xml = new Xml();
    xml.load(folder + "/cut.xml");
    xml.load(folder + "/scrambled.xml");
    delete xml;
    Json json = new Json();
    json.load(folder + "/cut.json");
    json.load(folder + "/scrambled.json");
    delete json;
}

void setFolder(string name) { folder = name; }

void rounds(int count) {
    for (int i = 0; i < count; i++) {
        natives(i);
        documents();
        scripts(i);
        readers();
    }
}
)";

// One corpus file for each reader.
struct Sample {
    const char *source;
    const char *extension;
};
const Sample SAMPLES[] = {
    {"exr_file/our8.exr", "exr"},      {"tiff_file/our0.tif", "tif"},    {"png_file/our0.png", "png"},
    {"jpeg_file/our0.jpg", "jpg"},     {"psd_file/magick_rgba_rle.psd", "psd"},
    {"dds_file/ours_rgba8_mips.dds", "dds"}, {"obj_file/rich.obj", "obj"},  {"mesh_ply/square.ply", "ply"},
    {"mesh_dae/geometry.dae", "dae"},  {"xml_text/document", "xml"},     {"json/object.json", "json"},
};

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of damaged files, removed with the object: each sample cut at
// three fifths, and whole with every seventh byte after its first 16
// scrambled (headers read, contents wrong).
class DamagedFiles {
public:
    DamagedFiles() {
        char name[] = "/tmp/orvanel-soak-XXXXXX";
        if (!mkdtemp(name)) return;
        folder = name;
        for (const Sample &sample : SAMPLES) {
            const std::string bytes = readAll(std::string(ORVANEL_FUZZ_CORPUS) + "/" + sample.source);
            if (bytes.empty()) missing = true;
            std::string scrambled = bytes;
            for (size_t i = 16; i < scrambled.size(); i += 7) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
            add("cut." + std::string(sample.extension), bytes.substr(0, bytes.size() * 3 / 5));
            add("scrambled." + std::string(sample.extension), scrambled);
        }
    }
    ~DamagedFiles() {
        for (const std::string &file : files) std::remove(file.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
    }
    DamagedFiles(const DamagedFiles &) = delete;
    DamagedFiles &operator=(const DamagedFiles &) = delete;

    std::string folder;
    bool missing = false;

private:
    void add(const std::string &name, const std::string &bytes) {
        files.push_back(folder + "/" + name);
        writeAll(files.back(), bytes);
    }
    std::vector<std::string> files;
};

// Standard error goes to /dev/null for the object's life.
class QuietErrors {
public:
    QuietErrors() : saved(dup(2)) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietErrors() {
        if (saved < 0) return;
        dup2(saved, 2);
        close(saved);
    }
    QuietErrors(const QuietErrors &) = delete;
    QuietErrors &operator=(const QuietErrors &) = delete;

private:
    int saved;
};

void soakEveryClass(benchmark::State &state) {
    DamagedFiles damaged;
    if (damaged.folder.empty() || damaged.missing) return state.SkipWithError("the damaged files were not made");
    OrvanelBench::ScriptFile script(SCRIPT);
    Interpreter interpreter;
    if (!interpreter.load(script.path.c_str())) return state.SkipWithError("the script did not load");
    Variable folder, result;
    folder.setString(damaged.folder.c_str());
    interpreter.runFunctionByName(result, "setFolder", 1, &folder);
    QuietErrors quiet;
    OrvanelBench::runRounds(state, interpreter, "rounds", 10000, 100000);
}

}  // namespace

BENCHMARK(soakEveryClass)->Iterations(1)->Unit(benchmark::kMillisecond);
