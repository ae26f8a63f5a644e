// Reading PLY text: just enough of the header for the storage format and the
// two counts, then vertex lines and fanned face lines.
#include "geometry/files/MeshFilePLY.h"

#include <cstring>

#include "core/File.h"
#include "core/Log.h"

namespace Orvanel {

namespace {

// The bytes of one index token; longer tokens are cut.
constexpr int MAX_TOKEN = 1023;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char *skipSpace(const char *text) {
    while (isSpace(*text)) text++;
    return text;
}

bool keyword(const char *&text, const char *word) {
    const size_t length = strlen(word);
    if (strncmp(text, word, length) != 0) return false;
    text += length;
    return true;
}

}  // namespace

int MeshFilePLY::read_line(const char *text, String &line) {
    int skipped = 0;
    while (isSpace(text[skipped])) skipped++;
    int length = 0;
    while (text[skipped + length] && text[skipped + length] != '\n' && text[skipped + length] != '\r') length++;
    line.clear();
    line.append(text + skipped, length);
    return skipped + length;
}

int MeshFilePLY::read_int(const char *text, int &value) {
    int taken = 0;
    while (isSpace(text[taken])) taken++;
    char token[MAX_TOKEN + 1];
    int length = 0;
    while (text[taken] && text[taken] != '/' && !isSpace(text[taken])) {
        if (length < MAX_TOKEN) token[length++] = text[taken];
        taken++;
    }
    token[length] = 0;
    value = length ? String::atoi(token) : 0;
    return taken;
}

int MeshFilePLY::load(Mesh &mesh, const char *name) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("MeshFilePLY::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    const int64_t size = file.getSize();
    Vector<char> buffer;
    buffer.resize(static_cast<int>(size + 1));
    const size_t got = size > 0 ? file.read(buffer.get(), 1, static_cast<size_t>(size)) : 0;
    buffer[static_cast<int>(got)] = 0;
    file.close();
    const char *text = buffer.get();

    // Header.
    int format = 0, V = 0, F = 0;
    String line;
    for (;;) {
        text = skipSpace(text);
        const char *at = text;
        if (keyword(at, "format")) {
            at = skipSpace(at);
            if (keyword(at, "ascii")) format = 1;
            else if (keyword(at, "binary_big_endian")) format = 2;
            else if (keyword(at, "binary_little_endian")) format = 3;
        } else if (keyword(at, "element")) {
            at = skipSpace(at);
            if (keyword(at, "vertex")) V = String::atoi(skipSpace(at));
            else if (keyword(at, "face")) F = String::atoi(skipSpace(at));
        } else if (keyword(at, "end_header")) {
            text = at;
            break;
        }
        text += read_line(text, line);
        if (*text == 0) break;
    }
    // Negative counts are refused here too: they would pass a non-zero test.
    if (*text == 0 || format == 0 || V <= 0 || F <= 0) {
        Log::error("MeshFilePLY::load(): can't parse \"%s\" file\n", name);
        return 0;
    }

    // Every vertex line takes at least 6 bytes ("0 0 0\n") and every face
    // line 7, so what is reserved up front is bounded by the text.
    const int64_t left = static_cast<int64_t>(got) - (text - buffer.get());
    Vector<Math::vec3> positions;
    Vector<int> indices;
    int vertices = 0;
    if (format == 1 && static_cast<int64_t>(V) <= left / 6 + 1) {
        positions.resize(V);
        while (*text && vertices < V) {
            text += read_line(text, line);
            Math::vec3 &p = positions[vertices];
            p.x = p.y = p.z = 0.0f;
            if (line.scanf("%f %f %f", &p.x, &p.y, &p.z) < 3) break;
            vertices++;
        }
    }
    if (vertices < V || *skipSpace(text) == 0) {
        Log::error("MeshFilePLY::load(): can't parse vertices from \"%s\" file\n", name);
        return 0;
    }

    bool ok = false;
    for (int face = 0; *text;) {
        text += read_line(text, line);
        const char *at = line.get();
        int n, a, b, c;
        at += read_int(at, n);
        at += read_int(at, a);
        at += read_int(at, b);
        // Every index takes at least two bytes of the line: a count beyond
        // that cannot be honest, and would append without end.
        if (n < 3 || static_cast<int64_t>(n) > line.size() / 2 + 1) break;
        bool inRange = a >= 0 && a < V && b >= 0 && b < V;
        for (int k = 2; k < n && inRange; k++) {
            at += read_int(at, c);
            inRange = c >= 0 && c < V;
            indices.append(a);
            indices.append(b);
            indices.append(c);
            b = c;
        }
        if (!inRange) break;
        if (++face == F) {
            ok = true;
            break;
        }
    }
    if (!ok) {
        Log::error("MeshFilePLY::load(): can't parse faces from \"%s\" file\n", name);
        return 0;
    }
    buffer.clear();

    const int surface = mesh.addSurface(String::basename(name).get());
    Mesh::Surface &s = mesh.surfaces[surface];
    s.targets[0].vertices = positions;
    s.cindices = indices;
    s.tindices = indices;
    mesh.createTangents(-1, -1);
    mesh.createBounds(-1);
    return 1;
}

}  // namespace Orvanel
