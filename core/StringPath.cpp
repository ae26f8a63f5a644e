// Path texts: '/' and '\' both separate components; drive letters count only where stated.
#include <cstring>

#include "core/String.h"

namespace Orvanel {

namespace {

// The last '/', or without one the last '\'; null when there is neither.
const char *lastSeparator(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash ? slash : strrchr(path, '\\');
}

bool endsWith(const char *text, int length, const char *suffix) {
    int suffixLength = static_cast<int>(strlen(suffix));
    return length >= suffixLength && memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool isDriveRoot(const char *text) {
    char c = text[0];
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && text[1] == ':' && text[2] == '/';
}

}  // namespace

StringStack<256> String::basename(const char *path) {
    if (!path) return StringStack<256>();
    const char *separator = lastSeparator(path);
    return StringStack<256>(separator ? separator + 1 : path);
}

StringStack<256> String::dirname(const char *path) {
    if (!path) return StringStack<256>();
    const char *separator = lastSeparator(path);
    if (!separator) return StringStack<256>();
    return StringStack<256>(path, static_cast<int>(separator - path + 1));
}

StringStack<256> String::extension(const char *name) {
    if (!name) return StringStack<256>();
    for (const char *p = name + strlen(name); p > name;) {
        char c = *--p;
        if (c == '.') return StringStack<256>(p + 1);
        if (c == '/' || c == '\\') break;
    }
    return StringStack<256>();
}

// The extension exists when the last '.' follows every separator; it is
// compared lower-cased, so photo.PNG already has the extension png.
StringStack<256> String::extension(const char *name, const char *ext) {
    if (!name) name = "";
    const char *dot = strrchr(name, '.');
    const char *slash = strrchr(name, '/');
    const char *backslash = strrchr(name, '\\');
    if (dot && ((slash && slash > dot) || (backslash && backslash > dot))) dot = nullptr;
    if (!ext || !*ext) {
        if (!dot) return StringStack<256>(name);
        return StringStack<256>(name, static_cast<int>(dot - name));
    }
    if (!dot) {
        StringStack<256> result(name);
        result.append('.');
        result.append(ext);
        return result;
    }
    const char *old = dot + 1;
    const char *wanted = ext;
    for (; *old && *wanted; old++, wanted++) {
        char c = *old >= 'A' && *old <= 'Z' ? static_cast<char>(*old - 'A' + 'a') : *old;
        if (c != *wanted) break;
    }
    if (!*old && !*wanted) return StringStack<256>(name);
    StringStack<256> result(name, static_cast<int>(dot - name + 1));
    result.append(ext);
    return result;
}

StringStack<256> String::absname(const char *base, const char *name) {
    if (name && name[0] && name[1] == ':') return StringStack<256>(name);
    StringStack<256> result(base);
    result.append(name);
    return result;
}

StringStack<256> String::dirPath(const char *path) {
    StringStack<256> result(path);
    char *p = result.get();
    for (int i = 0; i < result.size(); i++)
        if (p[i] == '\\') p[i] = '/';
    if (result.size() && p[result.size() - 1] != '/') result.append('/');
    return result;
}

// Normalises the directory part: "./" and repeated '/' go, "../" removes the
// component before it where there is one, and the final file name is dropped.
// The result is never longer than the path, so it is built in a copy of it.
StringStack<256> String::pathname(const char *path) {
    if (!path) return StringStack<256>();
    StringStack<256> scratch(path);
    char *out = scratch.get();
    int n = 0;
    const char *p = path;
    while (*p) {
        if (*p == '/' && n > 1 && out[n - 1] == '/') {
            p++;
        } else if (strncmp(p, "./", 2) == 0) {
            p += 2;
        } else if (strncmp(p, "../", 3) == 0) {
            p += 3;
            if (n > 0 && out[n - 1] == '/' && !(n > 2 && endsWith(out, n, "../"))) {
                if (n == 3 && isDriveRoot(out)) continue;
                int cut = n - 1;
                while (cut > 0 && out[cut - 1] != '/') cut--;
                n = cut;
            } else if (!(n > 2 && isDriveRoot(out))) {
                memcpy(out + n, "../", 3);
                n += 3;
            }
        } else {
            const char *slash = strchr(p, '/');
            if (!slash) break;
            int count = static_cast<int>(slash - p + 1);
            memmove(out + n, p, count);
            n += count;
            p = slash + 1;
        }
    }
    return StringStack<256>(out, n);
}

// Climbs out of base's components below the common directory, then descends into path.
StringStack<256> String::relname(const char *base, const char *path) {
    if (!base) base = "";
    if (!path) return StringStack<256>();
    int common = 0;
    while (base[common] && base[common] == path[common]) common++;
    int b = common;
    int p = common;
    bool pathAtSlash = path[common] == '/';
    bool baseAtSlash = base[common] == '/';
    if (pathAtSlash && !baseAtSlash && common > 0) p--;
    if (baseAtSlash && !pathAtSlash && common > 0) b--;
    while (p > 0 && path[p] != '/') p--;
    while (b > 0 && base[b] != '/') b--;
    if (path[p] != '/' || base[b] != '/') return StringStack<256>(path);
    StringStack<256> result;
    for (const char *q = base + b + 1; *q;) {
        while (*q == '/') q++;
        if (!*q) break;
        result.append("../");
        while (*q && *q != '/') q++;
    }
    result.append(path + p + 1);
    return result;
}

}  // namespace Orvanel
