class Entry:
    __slots__ = ("key", "value", "prev", "next")
    def __init__(self, k, v):
        self.key = k; self.value = v; self.prev = None; self.next = None

class LruCache:
    def __init__(self, cap):
        self.capacity = cap
        self.index = {}
        self.head = Entry(-1, 0)
        self.tail = Entry(-1, 0)
        self.head.next = self.tail
        self.tail.prev = self.head
        self.hits = 0; self.misses = 0; self.evictions = 0
    def unlink(self, e):
        e.prev.next = e.next
        e.next.prev = e.prev
    def push_front(self, e):
        head = self.head
        e.next = head.next
        e.prev = head
        head.next.prev = e
        head.next = e
    def get(self, key):
        e = self.index.get(key)
        if e is None:
            self.misses += 1
            return -1
        self.hits += 1
        self.unlink(e)
        self.push_front(e)
        return e.value
    def put(self, key, value):
        e = self.index.get(key)
        if e is not None:
            e.value = value
            self.unlink(e)
            self.push_front(e)
            return
        if len(self.index) >= self.capacity:
            old = self.tail.prev
            self.unlink(old)
            del self.index[old.key]
            self.evictions += 1
        e = Entry(key, value)
        self.index[key] = e
        self.push_front(e)
    def signature(self):
        s = 0
        pos = 1
        e = self.head.next
        while e is not self.tail:
            s = (s + e.key * pos + e.value) % 1000003
            pos += 1
            e = e.next
        return s

seed = 11
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def next_key(space):
    if rand(10) < 7:
        return rand(space // 10)
    return rand(space)

def main():
    sizes = [100, 700, 5000]
    report = 0
    for rnd in range(2):
        for size in sizes:
            cache = LruCache(size)
            for i in range(150000):
                k = next_key(20000)
                v = cache.get(k)
                if v < 0:
                    cache.put(k, (k * 7 + i) % 1000)
                elif rand(8) == 0:
                    cache.put(k, (v + i) % 1000)
            sig = cache.signature()
            print("%d %d %d %d %d" % (size, cache.hits, cache.misses, cache.evictions, sig))
            report = (report * 31 + cache.hits + sig) % 1000003
    print(report)

main()
