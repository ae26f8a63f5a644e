/*
 * Hands out one buffer per thread; a request beyond its capacity replaces the block, leaving
 * pointers from that thread's earlier calls dangling.
 */
#include "image/ImageChunkScratch.h"

#include <new>

namespace Orvanel {

namespace {

struct Scratch {
    unsigned char *data = nullptr;
    size_t capacity = 0;
    ~Scratch() { ::operator delete(data); }
};

thread_local Scratch scratch;

}  // namespace

// Grown, never shrunk: the old contents need not survive.
unsigned char *ImageChunkScratch::reserve(size_t size) {
    // A first request for 0 bytes passes the size test while data is still null; the second test
    // sends it on to allocate.
    if (size <= scratch.capacity && scratch.data) return scratch.data;
    auto *grown = static_cast<unsigned char *>(::operator new(size ? size : 1));
    if (!grown) return nullptr;
    ::operator delete(scratch.data);
    scratch.data = grown;
    scratch.capacity = size;
    return grown;
}

size_t ImageChunkScratch::getCapacity() {
    return scratch.capacity;
}

}  // namespace Orvanel
