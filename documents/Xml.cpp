// The node tree: links and ownership, arguments, path search and used flags.
#include "documents/Xml.h"

#include <cstring>
#include <new>

namespace Orvanel {

namespace {

bool equals(const String &text, const char *other, int length) {
    return text.size() == length && memcmp(text.get(), other, static_cast<size_t>(length)) == 0;
}

// Name pattern of a path step: '*' compares the rest of its alternative with
// the end of the name, '?' takes one character, '|' separates alternatives,
// of which all but the last may match a prefix. Bytes compare unsigned; the
// end of the name reads as a NUL.
bool matchName(const String &pattern, const String &name) {
    const unsigned char *text = reinterpret_cast<const unsigned char *>(name.get());
    const int length = name.size();
    auto at = [&](int position) { return position < length ? text[position] : 0; };
    int position = 0;
    bool matching = true;
    for (int i = 0; i < pattern.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (c == '*' && matching) {
            if (i + 1 == pattern.size() || pattern[i + 1] == '|') return true;
            int k = 0;
            while (i + 1 + k < pattern.size() && pattern[i + 1 + k] != '|') k++;
            position = length >= k ? length - k : length;
        } else if (c == '|') {
            if (matching) return true;
            position = 0;
            matching = true;
        } else if (c == '?') {
            if (position < length) position++;
        } else {
            if (c != at(position)) matching = false;
            if (position < length) position++;
        }
    }
    return matching && position >= length;
}

}  // namespace

const String &Xml::emptyText() {
    static const String empty;
    return empty;
}

Xml::Xml() = default;

Xml::Xml(const char *text, const char *argText) : name(text) {
    if (argText) read_args(argText, args);
}

// Children are cloned without the depth check of copy(): a source tree keeps
// the limit, and a detached copy starts at level 1.
Xml::Xml(const Xml &other) : OrvanelBaseObject() {
    copyScalars(other);
    for (Xml *child : other.children) attach(new Xml(*child));
}

Xml::~Xml() {
    clear();
    removeData();
}

// Every node is watched: handles to a node its tree freed read as deleted.
OrvanelWeakHolder *Xml::createWeakHolder() {
    return new OrvanelWeakHolder();
}

const String &Xml::setName(const char *text) {
    name = text;
    return name;
}

const char *Xml::getLoadPath() const {
    for (const Xml *node = this; node; node = node->parent)
        if (node->loadPath.size()) return node->loadPath.get();
    return nullptr;
}

Xml *Xml::getChild(int index) const {
    return index >= 0 && index < children.size() ? children[index] : nullptr;
}

Xml *Xml::getChild(const char *childName) const {
    int index = findChild(childName);
    return index == -1 ? nullptr : children[index];
}

int Xml::findChild(const char *childName) const {
    if (!childName) return -1;
    const int length = static_cast<int>(strlen(childName));
    for (int i = 0; i < children.size(); i++)
        if (equals(children[i]->name, childName, length)) return i;
    return -1;
}

// The script side consults the holder's flag before it deletes a node: a
// node inside a tree belongs to its parent.
void Xml::setScriptOwned(Xml *node, uint8_t owned) {
    OrvanelWeakHolder *holder = node->findWeakHolder();
    if (!holder) return;
    holder->lock.lock();
    holder->owned = owned;
    holder->lock.unlock();
}

void Xml::attach(Xml *child) {
    child->parent = this;
    children.append(child);
    setScriptOwned(child, 0);
}

void Xml::detach(Xml *child) {
    for (int i = 0; i < children.size(); i++) {
        if (children[i] != child) continue;
        children.remove(i);
        child->parent = nullptr;
        setScriptOwned(child, 1);
        return;
    }
}

int Xml::getLevel() const {
    int level = 1;
    for (const Xml *node = parent; node; node = node->parent) level++;
    return level;
}

int Xml::getHeight() const {
    int height = 0;
    for (const Xml *child : children) {
        int h = child->getHeight();
        if (h > height) height = h;
    }
    return height + 1;
}

// A node that already has a parent moves; a node cannot enter its own subtree,
// and no tree grows past MAX_DEPTH levels.
Xml *Xml::addChild(Xml *child) {
    if (!child) return nullptr;
    for (const Xml *node = this; node; node = node->parent) {
        if (node != child) continue;
        printError("Xml::addChild(): can't add \"%s\" node to its own subtree\n", child->name.get());
        return nullptr;
    }
    if (getLevel() + child->getHeight() > MAX_DEPTH) {
        printError("Xml::addChild(): nesting depth is above %d\n", MAX_DEPTH);
        return nullptr;
    }
    if (child->parent) child->parent->detach(child);
    attach(child);
    return child;
}

Xml *Xml::addChild(const char *childName, const char *argText) {
    Xml *child = new Xml(childName, argText);
    if (addChild(child)) return child;
    delete child;
    return nullptr;
}

// A node has one parent, so the node is below this one exactly when this
// one is among its ancestors.
Xml *Xml::removeChild(Xml *child) {
    if (!child || child == this) return nullptr;
    for (const Xml *node = child->parent; node; node = node->parent) {
        if (node != this) continue;
        child->parent->detach(child);
        return child;
    }
    return nullptr;
}

Xml *Xml::removeChild(const char *path) {
    Xml *node = find(path);
    return node ? removeChild(node) : nullptr;
}

// Each child loses its parent link before it dies, so it does not try to
// leave this node's list while the list is being emptied.
void Xml::clearChildren() {
    for (Xml *child : children) {
        child->parent = nullptr;
        delete child;
    }
    children.clear();
}

void Xml::clear() {
    loadPath.clear();
    name.clear();
    args.clear();
    removeData();
    flags = 0;
    if (parent) parent->detach(this);
    clearChildren();
}

void Xml::copyScalars(const Xml &other) {
    if (&other == this) return;
    loadPath = other.loadPath;
    name = other.name;
    args = other.args;
    if (other.data)
        storeData(other.data->get(), other.data->size());
    else
        removeData();
    flags = other.flags;
    line = other.line;
}

// The source's children are cloned before this node changes, so copying a
// node into itself, its subtree or its ancestor reads an unchanged source.
int Xml::copy(const Xml &other) {
    if (getLevel() - 1 + other.getHeight() > MAX_DEPTH) {
        printError("Xml::copy(): nesting depth is above %d\n", MAX_DEPTH);
        return 0;
    }
    Vector<Xml *> clones;
    for (const Xml *child : other.children) clones.append(new Xml(*child));
    copyScalars(other);
    for (Xml *clone : clones) attach(clone);
    return 1;
}

// Kept apart from find so that the frames of its recursion stay small.
__attribute__((noinline)) int Xml::readPathStep(const char *step, String &pattern, ArgList &filters) {
    StringStack<256> raw;
    int consumed = read_string(step, raw);
    pattern = decode(raw.get());
    if (step[consumed] && step[consumed] != '/') consumed += read_args(step + consumed, filters);
    return consumed;
}

// One step of the path: a name pattern and filters read like an element
// header; the remainder starts at '/' or is empty. A step that stops
// anywhere else cannot be matched, and searching with it again would never
// advance, so it finds nothing.
Xml *Xml::find(const char *path) {
    if (!path) return nullptr;
    if (!*path) return this;
    const bool anchored = *path == '/';
    const char *step = path + anchored;
    String pattern;
    ArgList filters;
    const char *rest = step + readPathStep(step, pattern, filters);
    if (*rest && *rest != '/') return nullptr;

    for (Xml *child : children) {
        if (!matchName(pattern, child->name)) continue;
        bool qualifies = true;
        for (const Arg &filter : filters) {
            if (child->findArg(filter.name.get(), filter.name.size()) == -1 ||
                !(child->getArg(filter.name.get()) == filter.value)) {
                qualifies = false;
                break;
            }
        }
        if (!qualifies) continue;
        Xml *found = child->find(rest);
        if (found) return found;
    }
    if (anchored) return nullptr;
    for (Xml *child : children) {
        Xml *found = child->find(path);
        if (found) return found;
    }
    return nullptr;
}

int Xml::findArg(const char *argName, int length) const {
    for (int i = 0; i < args.size(); i++)
        if (equals(args[i].name, argName, length)) return i;
    return -1;
}

int Xml::findArg(const char *argName) const {
    return argName ? findArg(argName, static_cast<int>(strlen(argName))) : -1;
}

const String *Xml::readArg(const char *argName) {
    int index = findArg(argName);
    if (index == -1) return nullptr;
    args[index].used = 1;
    return &args[index].value;
}

const String &Xml::getArg(const char *argName) {
    const String *value = readArg(argName);
    if (value) return *value;
    printError("Xml::getArg(): can't find \"%s\" argument in \"%s\" node\n", argName, name.get());
    return emptyText();
}

const String &Xml::getArgName(int index) const {
    if (index >= 0 && index < args.size()) return args[index].name;
    printError("Xml::getArgName(): bad argument number %d\n", index);
    return emptyText();
}

const String &Xml::getArgValue(int index) {
    if (index >= 0 && index < args.size()) {
        args[index].used = 1;
        return args[index].value;
    }
    printError("Xml::getArgValue(): bad argument number %d\n", index);
    return emptyText();
}

const String &Xml::setArgName(int index, const char *text) {
    if (index >= 0 && index < args.size()) return args[index].name = text;
    printError("Xml::setArgName(): bad argument number %d\n", index);
    return emptyText();
}

const String &Xml::setArgValue(int index, const char *text) {
    if (index >= 0 && index < args.size()) return args[index].value = text;
    printError("Xml::setArgValue(): bad argument number %d\n", index);
    return emptyText();
}

int Xml::setArg(const char *argName, const char *value) {
    int index = findArg(argName);
    if (index != -1) {
        args[index].value = value;
        args[index].used = 0;
        return 1;
    }
    if (args.size() >= MAX_ARGS) {
        printError("Xml::setArg(): too many arguments in \"%s\" node\n", name.get());
        return 0;
    }
    args.append(Arg{String(argName), String(value), 0});
    return 1;
}

int Xml::removeArg(const char *argName) {
    int index = findArg(argName);
    if (index == -1) return 0;
    args.remove(index);
    return 1;
}

int Xml::getStringArrayArg(const char *argName, Vector<String> &out) {
    out.clear();
    const String &value = getArg(argName);
    const char *start = value.get();
    for (;;) {
        const char *comma = strchr(start, ',');
        if (!comma) break;
        out.append(String(start, static_cast<int>(comma - start)));
        start = comma + 1;
    }
    out.append(String(start));
    return 1;
}

// An empty delimiter cannot cut anything: the whole data is one element.
int Xml::getStringArrayData(Vector<String> &out, const char *delimiter) {
    out.clear();
    flags |= DATA_USED;
    if (!data || !data->size()) return 0;
    if (!delimiter) delimiter = ",";
    const size_t step = strlen(delimiter);
    const char *start = data->get();
    const char *end = start + data->size();
    while (step) {
        const char *found = strstr(start, delimiter);
        if (!found) break;
        out.append(String(start, static_cast<int>(found - start)));
        start = found + step;
    }
    out.append(String(start, static_cast<int>(end - start)));
    return 1;
}

void Xml::clearUnusedData() {
    flags |= DATA_USED;
    for (Arg &arg : args) arg.used = 1;
    for (Xml *child : children) child->clearUnusedData();
}

Xml::PendingChild::PendingChild() : node(new Xml()) {}

Xml::PendingChild::~PendingChild() {
    delete node;
}

void Xml::removeData() {
    delete data;
    data = nullptr;
}

// Writing the node's own data back onto itself changes nothing.
void Xml::storeData(const char *text, int length) {
    if (!text || length <= 0) {
        removeData();
        return;
    }
    if (data && data->get() == text) return;
    if (!data) data = new String();
    *data = String(text, length);
}

}  // namespace Orvanel
