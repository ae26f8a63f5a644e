class Entry:
    __slots__ = ("key", "value", "next")
    def __init__(self, k, v, n):
        self.key = k; self.value = v; self.next = n

class HashMap:
    def __init__(self, size):
        self.buckets = [None] * size
        self.count = 0
        self.grown = 0
    def slot(self, key): return key % len(self.buckets)
    def put(self, key, value):
        h = self.slot(key)
        e = self.buckets[h]
        while e is not None:
            if e.key == key:
                e.value = value
                return
            e = e.next
        self.buckets[h] = Entry(key, value, self.buckets[h])
        self.count += 1
        if self.count * 4 > len(self.buckets) * 3: self.grow()
    def get(self, key, missing):
        e = self.buckets[self.slot(key)]
        while e is not None:
            if e.key == key: return e.value
            e = e.next
        return missing
    def remove(self, key):
        h = self.slot(key)
        prev = None
        e = self.buckets[h]
        while e is not None:
            if e.key == key:
                if prev is None: self.buckets[h] = e.next
                else: prev.next = e.next
                self.count -= 1
                return 1
            prev = e
            e = e.next
        return 0
    def grow(self):
        size = len(self.buckets) * 2 + 1
        fresh = [None] * size
        for e in self.buckets:
            while e is not None:
                after = e.next
                h = e.key % size
                e.next = fresh[h]
                fresh[h] = e
                e = after
        self.buckets = fresh
        self.grown += 1
    def longest(self):
        most = 0
        for e in self.buckets:
            n = 0
            while e is not None:
                n += 1
                e = e.next
            if n > most: most = n
        return most
    def sum(self):
        s = 0
        for e in self.buckets:
            while e is not None:
                s = (s + e.key * 7 + e.value) % 1000003
                e = e.next
        return s

seed = 17
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def key(space): return rand(space) * 7919 % 1000003

report = 0
for rnd in range(3):
    m = HashMap(10)
    space = 60000 + rnd * 40000
    for i in range(70000): m.put(key(space), i)
    found = 0
    hits = 0
    for i in range(120000):
        v = m.get(key(space), -1)
        if v >= 0:
            hits += 1
            found = (found + v) % 1000003
    removed = 0
    for i in range(50000): removed += m.remove(key(space))
    for i in range(30000):
        k = key(space)
        m.put(k, m.get(k, 0) + 1)
    print("%d %d %d %d %d %d %d %d" % (m.count, len(m.buckets), m.grown, hits, found, removed, m.longest(), m.sum()))
    report = (report * 31 + m.sum() + hits) % 1000003
print(report)
