// Reading OBJ text. The whole file is read at once and parsed in place; a
// UTF-16 file (either byte order mark) is converted to UTF-8 first.
#include "geometry/files/MeshFileOBJ.h"

#include <cstring>

#include "core/File.h"
#include "core/Log.h"
#include "core/math/MatrixFormulas.h"

namespace Orvanel {

namespace {

// Limits: references taken from one face line, corners gathered on the stack
// before the heap, and the bytes of an index token (longer ones are cut).
constexpr int MAX_FACE_CORNERS = 1024;
constexpr int INLINE_FACE_CORNERS = 128;
constexpr int MAX_INDEX_TOKEN = 1023;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The size test comes first, so memcmp never reads past a line shorter than the word.
bool startsWith(const String &line, const char *word) {
    const size_t length = strlen(word);
    return static_cast<size_t>(line.size()) >= length && memcmp(line.get(), word, length) == 0;
}

const char *skipBlanks(const char *text) {
    while (isBlank(*text)) text++;
    return text;
}

// Each 16-bit unit on its own, surrogates unpaired; an odd last byte pairs
// with the terminating 0. The result holds at most 3 bytes per unit.
void utf16ToUtf8(const uint8_t *text, int64_t length, bool bigEndian, Vector<char> &out) {
    // The two bytes of the order mark are not counted, and an odd rest rounds up: length 4 gives 1
    // unit, length 5 gives 2, the second made of text[4] and the terminator at text[5]. So the
    // buffer must hold a zero byte at text[length].
    const int64_t units = ((length - 3) >> 1) + 1;
    out.resize(static_cast<int>(3 * length + 1));
    // The zero fill terminates the result, since the loop writes no final 0 itself.
    memset(out.get(), 0, static_cast<size_t>(out.size()));
    char *p = out.get();
    for (int64_t i = 0; i < units; i++) {
        const uint8_t a = text[2 + 2 * i], b = text[3 + 2 * i];
        const unsigned u = bigEndian ? (a << 8) | b : (b << 8) | a;
        // For example, unit 0x41 stays one byte, 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
        if (u < 0x80) {
            *p++ = static_cast<char>(u);
        } else if (u < 0x800) {
            *p++ = static_cast<char>(0xC0 | (u >> 6));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *p++ = static_cast<char>(0xE0 | (u >> 12));
            *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

bool validIndex(int index, int count) {
    return index >= 0 && index < count;
}

}  // namespace

int MeshFileOBJ::read_line(const char *text, String &line) {
    int length = 0;
    while (text[length] && text[length] != '\n' && text[length] != '\r') length++;
    // The caller's string is emptied and refilled, so one String can serve a whole file. The line
    // end itself is neither copied nor counted, and the caller has to step over it.
    line.clear();
    line.append(text, length);
    return length;
}

// The token runs to the next '/', blank or end; a token longer than the
// buffer is cut (its first 1023 bytes are the number).
int MeshFileOBJ::read_index(const char *text, int64_t &index) {
    char token[MAX_INDEX_TOKEN + 1];
    int length = 0;
    while (text[length] && text[length] != '/' && !isBlank(text[length])) {
        if (length < MAX_INDEX_TOKEN) token[length] = text[length];
        // The count goes on past the end of the buffer, so the caller steps over the whole token
        // even when only its start was kept.
        length++;
    }
    token[length < MAX_INDEX_TOKEN ? length : MAX_INDEX_TOKEN] = 0;
    // File indices start at 1 and lists at 0, so "5" gives 4 and "-1" gives -2; read_corner
    // resolves the negative ones.
    index = static_cast<int64_t>(String::atoi(token)) - 1;
    return length;
}

// Negative indices count back from what has been read so far, in 64 bits;
// a result outside int is stored as -1, which no list accepts.
int MeshFileOBJ::read_corner(const char *text, Corner &corner) const {
    const char *p = skipBlanks(text);
    // 0 tells read_face that the line is used up. Any other corner takes at least one byte, a
    // token byte or a slash, so its loop moves on.
    if (!*p) return 0;
    int64_t position = 0, normal = 0, texcoord = 0;
    bool hasNormal = false, hasTexcoord = false;
    p += read_index(p, position);
    if (*p == '/') {
        // The accepted forms are p, p/t, p//n and p/t/n. A double slash means that the texture
        // coordinate is left out and the next number is the normal.
        if (p[1] == '/') {
            p += 2;
            p += read_index(p, normal);
            hasNormal = true;
        } else {
            p++;
            p += read_index(p, texcoord);
            hasTexcoord = true;
            if (*p == '/') {
                p++;
                p += read_index(p, normal);
                hasNormal = true;
            }
        }
    }
    p = skipBlanks(p);
    auto relative = [](int64_t index, int count) -> int32_t {
        // The extra 1 makes up for the one read_index took off: with 8 positions read, "-1"
        // arrives as -2 and becomes -2 + 9 = 7, the last of them.
        if (index < 0) index += static_cast<int64_t>(count) + 1;
        return index < INT32_MIN || index > INT32_MAX ? -1 : static_cast<int32_t>(index);
    };
    corner = Corner();
    corner.position_index = relative(position, positions.size());
    // Without a number in the file the index keeps the 0 from Corner(), and relative() is not
    // applied to it.
    if (hasNormal) corner.normal_index = relative(normal, normals.size());
    if (hasTexcoord) corner.texcoord_index = relative(texcoord, texcoords.size());
    return static_cast<int>(p - text);
}

// The fan (c0, c(k-1), c(k)) of one face line.
void MeshFileOBJ::read_face(const char *text) {
    VectorStack<Corner, INLINE_FACE_CORNERS> corners;
    const char *p = text;
    // Corners beyond the limit are left unread, and the face is built from those gathered so far.
    for (int n = 0; n < MAX_FACE_CORNERS; n++) {
        Corner corner;
        const int taken = read_corner(p, corner);
        if (!taken) break;
        corners.append(corner);
        p += taken;
    }
    // Faces go to the last group, so there must be one already; parse appends the first before it
    // reads any line.
    Vector<Corner> &faces = groups[groups.size() - 1].faces;
    // A quad 1 2 3 4 gives the triangles 1 2 3 and 1 3 4. Fewer than three corners add nothing.
    for (int k = 2; k < corners.size(); k++) {
        faces.append(corners[0]);
        faces.append(corners[k - 1]);
        faces.append(corners[k]);
    }
}

void MeshFileOBJ::parse(const char *text, const char *fileName) {
    groups.clear();
    groups.append(Group());
    // Faces that come before any group or material line land in this group, named after the file.
    groups[0].name = String::basename(fileName);
    String remembered;
    bool seenGroup = false;
    StringStack<1024> line;
    // A group or material line starts a new group only once the current one has faces.
    auto currentForName = [this]() -> Group & {
        // While the group has no faces the same one is handed back, so a "g" line followed by
        // "usemtl" renames one group instead of leaving an empty one behind. The reference is
        // taken after the append, which may move the groups.
        if (groups[groups.size() - 1].faces.size()) groups.append(Group());
        return groups[groups.size() - 1];
    };
    const char *p = text;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
        if (!*p) break;
        p += read_line(p, line);
        // The blank in each keyword keeps "v " apart from "vn " and "vt ". Lines that match no
        // branch are dropped.
        if (startsWith(line, "v ")) {
            Math::vec3 v;
            line.scanf("v %f %f %f", &v.x, &v.y, &v.z);
            positions.append(v);
        } else if (startsWith(line, "vn ")) {
            Math::vec3 v;
            line.scanf("vn %f %f %f", &v.x, &v.y, &v.z);
            normals.append(v);
        } else if (startsWith(line, "vt ")) {
            Math::vec2 v;
            line.scanf("vt %f %f", &v.x, &v.y);
            texcoords.append(v);
        } else if (startsWith(line, "f ")) {
            read_face(line.get() + 2);
        } else if (startsWith(line, "g ")) {
            Group &group = currentForName();
            // The group name is kept apart from group.name because later material lines build on
            // it: "g body", "usemtl red", faces, "usemtl blue" gives the groups "body-red" and
            // "body-blue". Before any "g" line the material name stands alone.
            remembered = skipBlanks(line.get() + 2);
            seenGroup = true;
            group.name = remembered;
        } else if (startsWith(line, "usemtl ")) {
            Group &group = currentForName();
            const char *material = skipBlanks(line.get() + 7);
            group.name.clear();
            if (seenGroup) group.name.append(remembered).append('-');
            group.name.append(material);
        }
    }
}

void MeshFileOBJ::create_normals() {
    // One normal per position, so a corner's position index serves as its normal index too.
    // Corners of different faces that share a position thereby share a smooth normal.
    normals.resize(positions.size());
    for (Math::vec3 &n : normals) n = Math::vec3();
    const int count = positions.size();
    for (Group &group : groups) {
        for (int t = 0; t + 2 < group.faces.size(); t += 3) {
            Corner *c = &group.faces[t];
            for (int k = 0; k < 3; k++) c[k].normal_index = c[k].position_index;
            if (!validIndex(c[0].position_index, count) || !validIndex(c[1].position_index, count) ||
                !validIndex(c[2].position_index, count))
                continue;
            const Math::vec3 &p0 = positions[c[0].position_index];
            // The face normal is brought to unit length before it is added, so a large triangle
            // weighs no more than a small one. The corners (0,0,0), (1,0,0), (0,1,0) add (0,0,1).
            const Math::vec3 face = MatrixFormulas::normalized(MatrixFormulas::cross3(
                MatrixFormulas::difference(positions[c[1].position_index], p0),
                MatrixFormulas::difference(positions[c[2].position_index], p0)));
            for (int k = 0; k < 3; k++) {
                Math::vec3 &n = normals[c[k].position_index];
                n.x += face.x, n.y += face.y, n.z += face.z;
            }
        }
    }
    for (Math::vec3 &n : normals) n = MatrixFormulas::normalized(n);
}

// Every list holds one entry per corner; createIndices welds them.
void MeshFileOBJ::build(Mesh &mesh) const {
    for (const Group &group : groups) {
        // Groups that never received a face make no surface.
        if (!group.faces.size()) continue;
        Mesh::Surface &surface = mesh.surfaces[mesh.addSurface(group.name.get())];
        Mesh::Target &target = surface.targets[0];
        for (int t = 0; t + 2 < group.faces.size(); t += 3) {
            const Corner *c = &group.faces[t];
            // Position, normal and texture coordinate are judged for the triangle as a whole: one
            // bad corner index discards that component for all three corners. A bad position drops
            // the triangle.
            bool valid[3] = {true, true, true};
            for (int k = 0; k < 3; k++) {
                valid[0] = valid[0] && validIndex(c[k].position_index, positions.size());
                valid[1] = valid[1] && validIndex(c[k].normal_index, normals.size());
                valid[2] = valid[2] && validIndex(c[k].texcoord_index, texcoords.size());
            }
            if (!valid[0]) continue;
            for (int k = 0; k < 3; k++) {
                target.vertices.append(positions[c[k].position_index]);
                if (valid[1]) target.normals.append(normals[c[k].normal_index]);
                else if (normals.size()) target.normals.append(MatrixFormulas::makeVec3(0.0f, 0.0f, 1.0f));
                Math::vec2 uv;
                // The v axis is turned over, 0.25 becoming 0.75; save() turns it back.
                if (valid[2]) uv.x = texcoords[c[k].texcoord_index].x, uv.y = 1.0f - texcoords[c[k].texcoord_index].y;
                if (valid[2] || texcoords.size()) surface.texcoords_0.append(uv);
            }
        }
    }
    mesh.createIndices(-1);
    mesh.createBounds(-1);
}

int MeshFileOBJ::load(Mesh &mesh, const char *name) {
    File file;
    if (!file.open(name, "rb")) {
        Log::error("MeshFileOBJ::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    const int64_t size = file.getSize();
    // The limit keeps the 3 * size + 1 bytes that utf16ToUtf8 asks for within what a Vector can
    // hold.
    if (size < 0 || size >= Vector<char>::MAX_SIZE / 3) {
        Log::error("MeshFileOBJ::load(): can't read \"%s\" file\n", name);
        return 0;
    }
    Vector<char> text(static_cast<int>(size + 1));
    const size_t got = file.read(text.get(), 1, static_cast<size_t>(size));
    // Zeroes everything from the last byte read to the end. The parser stops at the first 0, so
    // this terminator is needed even when the read comes up short.
    memset(text.get() + got, 0, static_cast<size_t>(size + 1) - got);
    file.close();
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text.get());
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        Vector<char> converted;
        utf16ToUtf8(bytes, size, bytes[0] == 0xFE, converted);
        // After the swap bytes points into the buffer that converted owns and is about to release,
        // so it must not be used below.
        text.swap(converted);
    }
    parse(text.get(), name);
    text.clear();
    text.trim();
    // Has to run after parse, as it needs all positions and faces, and before build, which reads
    // the normals and indices it sets. A single "vn" line in the file is enough to skip it.
    if (!normals.size()) create_normals();
    build(mesh);
    return 1;
}

}  // namespace Orvanel
