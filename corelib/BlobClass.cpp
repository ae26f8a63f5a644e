// The Blob wrappers: sizes that are negative or cannot be allocated are
// refused with the blob unchanged, bytes a size change adds read as zero,
// digests become arrays of 32-bit words, and the compressed forms check
// the other stream first.
#include "corelib/BlobClass.h"

#include <cstring>

#include "corelib/CoreSupport.h"
#include "script/runtime/Interpreter.h"
#include "script/runtime/ThrowError.h"
#include "script/values/Variable.h"

namespace Orvanel {
namespace BlobClass {

namespace {

using CoreSupport::checkOpened;
using CoreSupport::textOf;

using Grow = bool (Blob::*)(size_t);

// Runs a native size change, then zeroes what it added: the bytes past the
// old size for resize, the new capacity past the size for the others.
void grow(Blob *blob, const char *method, int64_t size, Grow change) {
    if (size < 0 || !(blob->*change)(static_cast<size_t>(size)))
        throwError("Blob::%s(): bad size %lld\n", method, static_cast<long long>(size));
}
void zeroFrom(Blob *blob, uint64_t from, uint64_t to) {
    if (to > from) memset(blob->getData() + from, 0, static_cast<size_t>(to - from));
}

void resize(Blob *blob, int64_t size) {
    const uint64_t old = blob->getSize();
    grow(blob, "resize", size, &Blob::resize);
    zeroFrom(blob, old, blob->getSize());
}
void allocate(Blob *blob, int64_t size) {
    const uint64_t old = blob->getCapacity();
    grow(blob, "allocate", size, &Blob::allocate);
    if (blob->getCapacity() != old) zeroFrom(blob, blob->getSize(), blob->getCapacity());
}
void reserve(Blob *blob, int64_t size) { grow(blob, "reserve", size, &Blob::reserve); }

Blob *newBlob(int64_t size) {
    if (size < 0) throwError("Blob::Blob(): bad size %lld\n", static_cast<long long>(size));
    Blob *blob = new Blob();
    if (!blob) return nullptr;
    if (size && !blob->resize(static_cast<size_t>(size))) {
        delete blob;
        throwError("Blob::Blob(): bad size %lld\n", static_cast<long long>(size));
    }
    zeroFrom(blob, 0, blob->getSize());
    return blob;
}

Variable encode(Blob *blob) { return textOf(blob->encode()); }
Variable encodeZBase32(Blob *blob) { return textOf(blob->encodeZBase32()); }

int compress(Blob *blob, Stream *destination, int quality) {
    checkOpened(destination, "Blob::compress(): stream is not opened\n");
    return blob->compress(destination, quality);
}
int compressLz4(Blob *blob, Stream *destination, int quality) {
    checkOpened(destination, "Blob::compress(): stream is not opened\n");
    return blob->compressLz4(destination, quality);
}
int decompress(Blob *blob, Stream *source) {
    checkOpened(source, "Blob::decompress(): stream is not opened\n");
    return blob->decompress(source);
}
int decompressLz4(Blob *blob, Stream *source) {
    checkOpened(source, "Blob::decompress(): stream is not opened\n");
    return blob->decompressLz4(source);
}

// Digests ---------------------------------------------------------------------

int hexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Word i is the number written by hex digits 8i to 8i+7 of the digest text;
// order 0 reverses the four bytes of every word.
void storeDigest(const char *hex, int array, int order) {
    Vector<Variable> &words = CoreSupport::interpreter()->getArrayVector(array);
    const int count = static_cast<int>(strlen(hex) / 8);
    words.resize(count);
    for (int i = 0; i < count; i++) {
        uint32_t word = 0;
        for (int k = 0; k < 8; k++) word = word << 4 | static_cast<uint32_t>(hexDigit(hex[i * 8 + k]));
        if (order == 0) word = __builtin_bswap32(word);
        words[i].setInt(static_cast<int>(word));
    }
}
void getSHA1(Blob *blob, int array, int order) { storeDigest(blob->getSHA1().get(), array, order); }
void getSHA256(Blob *blob, int array, int order) { storeDigest(blob->getSHA256().get(), array, order); }
void getMD5(Blob *blob, int array, int order) { storeDigest(blob->getMD5().get(), array, order); }
void getCRC32(Blob *blob, int array, int order) { storeDigest(blob->getCRC32().get(), array, order); }

}  // namespace

void add(ExternClass<Blob> *record) {
    record->addConstructor(&newBlob, "0");
    record->addFunction("resize", &resize);
    record->addFunction("allocate", &allocate);
    record->addFunction("reserve", &reserve);
    record->addFunction("clear", &Blob::clear);
    record->addFunction("getSize", &Blob::getSize);
    record->addFunction("eof", &Blob::eof);
    record->addFunction("getc", &Blob::getc);
    record->addFunction("seekSet", &Blob::seekSet);
    record->addFunction("seekEnd", &Blob::seekEnd);
    record->addFunction("seekCur", &Blob::seekCur);
    record->addFunction("tell", &Blob::tell);
    record->addFunction("flush", &Blob::flush);
    record->addFunction("decode", &Blob::decode);
    record->addFunction("encode", &encode);
    record->addFunction("decodeZBase32", &Blob::decodeZBase32);
    record->addFunction("encodeZBase32", &encodeZBase32);
    record->addFunction("compress", &compress);
    record->addFunction("decompress", &decompress);
    record->addFunction("compressLz4", &compressLz4);
    record->addFunction("decompressLz4", &decompressLz4);
    record->addFunction("getSHA1", &getSHA1, "[], 1");
    record->addFunction("getSHA256", &getSHA256, "[], 1");
    record->addFunction("getMD5", &getMD5, "[], 1");
    record->addFunction("getCRC32", &getCRC32, "[], 1");
    record->addFunction("get", &Blob::get);
    record->addFunction("set", &Blob::set);
}

}  // namespace BlobClass
}  // namespace Orvanel
