#pragma once
// Growable arrays: Vector, and VectorStack, whose first N elements live inside
// the object so that short lists and scratch arrays stay off the heap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "core/Memory.h"

namespace Orvanel {

// Allocation policy of Vector: the program's own operators, which answer null
// on failure, and the allocator behind them for resizing one of their blocks.
struct VectorAllocator {
    static void *allocate(size_t bytes) { return ::operator new(bytes); }
    static void deallocate(void *ptr) { ::operator delete(ptr); }
    static void *reallocate(void *ptr, size_t bytes) { return Memory::reallocate(ptr, bytes); }
};

// Element types whose objects may move by their bytes alone: the bytes copied
// elsewhere are the object, and the old bytes are forgotten, never destroyed.
// A heap buffer of such elements grows by the allocator's reallocate (where it
// has one), which can extend the block or move its pages instead of building
// every element anew in fresh memory.
template <class T>
inline constexpr bool movesByBytes = false;

template <class T, class Count = int, class Allocator = VectorAllocator>
class Vector {
    static_assert(std::is_integral_v<Count> && std::is_signed_v<Count>, "Vector counts are signed integers");
    static_assert(alignof(T) <= 16, "Vector buffers are 16-byte aligned");

    using Word = std::make_unsigned_t<Count>;

public:
    // Largest size and capacity: 0x7FFFFFFF for int counts, 0x7FFF for 16-bit
    // ones, 0x7F for 8-bit ones. The top bit of the capacity word is the inline mark.
    static constexpr int MAX_SIZE = std::numeric_limits<Count>::max();

    Vector() = default;
    explicit Vector(int count) { resize(count); }
    Vector(const Vector &other) { appendVector(other); }
    Vector(Vector &&other) { adopt(other); }
    ~Vector() {
        destroy(0);
        release();
    }

    Vector &operator=(const Vector &other) {
        if (this == &other) return *this;
        destroy(0);
        if (getCapacity() < other.size_) replace(other.size_);
        for (int i = 0; i < other.size_; i++) ::new (static_cast<void *>(data_ + i)) T(other.data_[i]);
        size_ = other.size_;
        return *this;
    }
    Vector &operator=(Vector &&other) {
        if (this == &other) return *this;
        destroy(0);
        if (!other.isInline()) release();
        adopt(other);
        return *this;
    }

    int size() const { return size_; }
    int getCapacity() const { return static_cast<int>(capacity_ & ~INLINE_BIT); }
    // Whether the buffer is the inline storage of a VectorStack, which is never freed.
    bool isInline() const { return (capacity_ & INLINE_BIT) != 0; }
    T *get() { return data_; }
    const T *get() const { return data_; }
    T &operator[](int index) { return data_[index]; }
    const T &operator[](int index) const { return data_[index]; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

    void append(const T &value) { emplace("Vector::append(): vector is full\n", value); }
    void append(T &&value) { emplace("Vector::append(): vector is full\n", std::move(value)); }

    // One default element more, built in place where the buffer has room
    // and answered for the caller to fill; null, with nothing changed, where
    // it is full. Nothing moves, so a value of this vector that the caller
    // then copies in stays valid.
    T *appendInRoom() {
        if (size_ >= getCapacity()) return nullptr;
        T *element = ::new (static_cast<void *>(data_ + size_)) T;
        size_++;
        return element;
    }

    // Appends copies of other's elements; appending a vector to itself doubles it.
    void appendVector(const Vector &other) {
        const int count = other.size_;
        const int64_t needed = static_cast<int64_t>(size_) + count;
        if (needed > getCapacity()) {
            Word capacity = grownCapacity(needed, "Vector::appendVector(): vector is full\n");
            T *buffer = take(capacity);
            moveTo(buffer);
            install(buffer, capacity);
        }
        // Read other's buffer only now: when other is this vector it may just have moved.
        for (int i = 0; i < count; i++) ::new (static_cast<void *>(data_ + size_ + i)) T(other.data_[i]);
        size_ = static_cast<Count>(needed);
    }

    // Later elements move up one place; value is taken by value, so it may be one of ours.
    void insert(int index, T value) {
        if (size_ == getCapacity()) {
            Word capacity = grownCapacity(static_cast<int64_t>(size_) + 1, "Vector::insert(): vector is full\n");
            T *buffer = take(capacity);
            ::new (static_cast<void *>(buffer + index)) T(std::move(value));
            for (int i = 0; i < size_; i++) {
                ::new (static_cast<void *>(buffer + (i < index ? i : i + 1))) T(std::move(data_[i]));
                data_[i].~T();
            }
            install(buffer, capacity);
        } else if (index == size_) {
            ::new (static_cast<void *>(data_ + size_)) T(std::move(value));
        } else {
            if constexpr (std::is_trivially_copyable_v<T>) {
                std::memmove(static_cast<void *>(data_ + index + 1), static_cast<const void *>(data_ + index),
                             static_cast<size_t>(size_ - index) * sizeof(T));
            } else {
                ::new (static_cast<void *>(data_ + size_)) T(std::move(data_[size_ - 1]));
                for (int i = size_ - 1; i > index; i--) data_[i] = std::move(data_[i - 1]);
            }
            data_[index] = std::move(value);
        }
        size_++;
    }

    // Later elements move down one place; plain bytes in one memmove, which
    // a queue taken from its front (remove(0) of a long array) runs at every step.
    void remove(int index) {
        if constexpr (std::is_trivially_copyable_v<T>)
            std::memmove(static_cast<void *>(data_ + index), static_cast<const void *>(data_ + index + 1),
                         static_cast<size_t>(size_ - index - 1) * sizeof(T));
        else
            for (int i = index; i + 1 < size_; i++) data_[i] = std::move(data_[i + 1]);
        size_--;
        data_[size_].~T();
    }

    // Size 0; the buffer is kept.
    void clear() { destroy(0); }

    // A count beyond the capacity makes the capacity exactly that count. New
    // elements are default-initialised: class types are constructed, plain
    // bytes stay as allocated.
    void resize(int count) {
        if (count < 0 || count > MAX_SIZE) throw "Vector::resize(): bad vector size\n";
        if (count > getCapacity()) {
            T *buffer = take(static_cast<Word>(count));
            moveTo(buffer);
            install(buffer, static_cast<Word>(count));
        }
        if (count < size_) {
            destroy(count);
            return;
        }
        // Every new element is written now: their pages are backed in one go.
        if constexpr (!std::is_trivially_default_constructible_v<T>)
            Memory::prefault(data_ + size_, static_cast<uint64_t>(count - size_) * sizeof(T));
        for (int i = size_; i < count; i++) ::new (static_cast<void *>(data_ + i)) T;
        size_ = static_cast<Count>(count);
    }

    // Gives back the storage beyond the size: a heap buffer is replaced by one
    // of exactly size elements (none at all when empty), so the capacity
    // equals the size. Inline storage is never given back, and stays as it is.
    void trim() {
        if (isInline() || getCapacity() == size_) return;
        if (size_ == 0) {
            release();
            data_ = nullptr;
            capacity_ = 0;
            return;
        }
        T *buffer = take(static_cast<Word>(size_));
        moveTo(buffer);
        install(buffer, static_cast<Word>(size_));
    }

    // Stack use: push appends, pop takes the last element out.
    void push(const T &value) { append(value); }
    void push(T &&value) { append(std::move(value)); }
    T pop() {
        T value(std::move(data_[size_ - 1]));
        data_[--size_].~T();
        return value;
    }

    // Exchanges contents. Inline storage cannot change owners, so a vector that
    // uses one goes through moves instead of a swap of buffers.
    void swap(Vector &other) {
        if (this == &other) return;
        if (!isInline() && !other.isInline()) {
            std::swap(data_, other.data_);
            std::swap(size_, other.size_);
            std::swap(capacity_, other.capacity_);
            return;
        }
        Vector held(std::move(*this));
        *this = std::move(other);
        other = std::move(held);
    }

protected:
    // Top bit of the capacity word: the buffer is a VectorStack's own storage.
    // Marking it (instead of comparing addresses) keeps a plain Vector whose
    // heap buffer happens to lie right behind it from leaking that buffer.
    static constexpr Word INLINE_BIT = static_cast<Word>(Word(1) << (sizeof(Word) * 8 - 1));

    void lend(T *storage, int count) {
        data_ = storage;
        capacity_ = static_cast<Word>(count) | INLINE_BIT;
    }

private:
    // Capacity after growth to needed elements: needed + needed/2 + 1, capped.
    // A vector already at its largest size cannot take one more element.
    static Word grownCapacity(int64_t needed, const char *fullMessage) {
        if (needed > MAX_SIZE) throw fullMessage;
        int64_t capacity = needed + needed / 2 + 1;
        return static_cast<Word>(capacity > MAX_SIZE ? MAX_SIZE : capacity);
    }

    static T *take(Word capacity) {
        void *buffer = Allocator::allocate(static_cast<size_t>(capacity) * sizeof(T));
        if (!buffer) throw "Vector::grow(): can't allocate memory\n";
        return static_cast<T *>(buffer);
    }

    // The new element is built in the new buffer before the old ones move, so
    // appending an element of this same vector is safe.
    template <class Arg>
    void emplace(const char *fullMessage, Arg &&value) {
        if (size_ < getCapacity()) {
            ::new (static_cast<void *>(data_ + size_)) T(std::forward<Arg>(value));
        } else if constexpr (movesByBytes<T> && requires(void *p) { Allocator::reallocate(p, size_t(1)); }) {
            if (isInline()) {
                grow(fullMessage, std::forward<Arg>(value));
                return;
            }
            // The value may be one of ours: it is copied out before the buffer moves.
            T held(std::forward<Arg>(value));
            Word capacity = grownCapacity(static_cast<int64_t>(size_) + 1, fullMessage);
            void *buffer = Allocator::reallocate(data_, static_cast<size_t>(capacity) * sizeof(T));
            if (!buffer) throw "Vector::grow(): can't allocate memory\n";
            data_ = static_cast<T *>(buffer);
            capacity_ = capacity;
            ::new (static_cast<void *>(data_ + size_)) T(std::move(held));
        } else {
            grow(fullMessage, std::forward<Arg>(value));
            return;
        }
        size_++;
    }

    // Growth into a new buffer, where the new element is built first.
    template <class Arg>
    void grow(const char *fullMessage, Arg &&value) {
        Word capacity = grownCapacity(static_cast<int64_t>(size_) + 1, fullMessage);
        T *buffer = take(capacity);
        ::new (static_cast<void *>(buffer + size_)) T(std::forward<Arg>(value));
        moveTo(buffer);
        install(buffer, capacity);
        size_++;
    }

    // Moves the elements into buffer by their move constructor and destroys the originals.
    void moveTo(T *buffer) {
        for (int i = 0; i < size_; i++) {
            ::new (static_cast<void *>(buffer + i)) T(std::move(data_[i]));
            data_[i].~T();
        }
    }

    void install(T *buffer, Word capacity) {
        release();
        data_ = buffer;
        capacity_ = capacity;
    }

    // Frees a heap buffer; inline storage stays where it is.
    // An empty vector that never had a buffer (a container kept for a form
    // the owner may never take) is let go without a call.
    void release() {
        if (!isInline() && data_) Allocator::deallocate(data_);
    }

    // Replaces an empty vector's buffer by one of exactly count elements.
    void replace(int count) { install(take(static_cast<Word>(count)), static_cast<Word>(count)); }

    void destroy(int from) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int i = from; i < size_; i++) data_[i].~T();
        }
        size_ = static_cast<Count>(from);
    }

    // Takes other's contents; this vector holds no elements. A heap buffer is
    // handed over and other is left {null, 0, 0}; elements in inline storage
    // move into a buffer of exactly their count and other keeps its storage, empty.
    void adopt(Vector &other) {
        if (!other.isInline()) {
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.size_ = 0;
            other.capacity_ = 0;
            return;
        }
        if (getCapacity() < other.size_) replace(other.size_);
        for (int i = 0; i < other.size_; i++) ::new (static_cast<void *>(data_ + i)) T(std::move(other.data_[i]));
        size_ = other.size_;
        other.destroy(0);
    }

    T *data_ = nullptr;
    Count size_ = 0;
    Word capacity_ = 0;
};

// A Vector followed by storage for N elements, aligned for T, which serves
// until the first growth beyond N.
template <class T, int N, class Count = int, class Allocator = VectorAllocator>
class VectorStack : public Vector<T, Count, Allocator> {
    using Base = Vector<T, Count, Allocator>;
    static_assert(N > 0 && N <= Base::MAX_SIZE, "VectorStack size must fit its count type");

public:
    VectorStack() { this->lend(inlineStorage(), N); }
    explicit VectorStack(int count) {
        this->lend(inlineStorage(), N);
        this->resize(count);
    }
    VectorStack(const Base &other) {
        this->lend(inlineStorage(), N);
        this->appendVector(other);
    }
    VectorStack(const VectorStack &other) : VectorStack(static_cast<const Base &>(other)) {}
    VectorStack(Base &&other) : Base(std::move(other)) {}
    VectorStack(VectorStack &&other) : Base(std::move(other)) {}

    VectorStack &operator=(const Base &other) {
        Base::operator=(other);
        return *this;
    }
    VectorStack &operator=(const VectorStack &other) { return *this = static_cast<const Base &>(other); }
    VectorStack &operator=(Base &&other) {
        Base::operator=(std::move(other));
        return *this;
    }
    VectorStack &operator=(VectorStack &&other) { return *this = static_cast<Base &&>(other); }

    // The storage lies directly behind the Vector header, rounded up to T's alignment.
    T *inlineStorage() { return reinterpret_cast<T *>(storage); }

private:
    // Aligned at least like the header, so the storage never slips into its tail padding.
    alignas(alignof(T) > alignof(Base) ? alignof(T) : alignof(Base)) unsigned char storage[N * sizeof(T)];
};

}  // namespace Orvanel
