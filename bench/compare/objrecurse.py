import sys
sys.setrecursionlimit(10000)

class Tree:
    __slots__ = ("key", "left", "right")
    def __init__(self, k, l, r): self.key = k; self.left = l; self.right = r

class List:
    __slots__ = ("head", "tail")
    def __init__(self, h, t): self.head = h; self.tail = t

def insert(t, key):
    if t is None: return Tree(key, None, None)
    if key < t.key: return Tree(t.key, insert(t.left, key), t.right)
    if key > t.key: return Tree(t.key, t.left, insert(t.right, key))
    return t

def contains(t, key):
    if t is None: return 0
    if key == t.key: return 1
    if key < t.key: return contains(t.left, key)
    return contains(t.right, key)

def height(t):
    if t is None: return 0
    l = height(t.left)
    r = height(t.right)
    return 1 + (l if l > r else r)

def flatten(t, rest):
    if t is None: return rest
    return flatten(t.left, List(t.key, flatten(t.right, rest)))

def map_scaled(l, k):
    if l is None: return None
    return List((l.head * k) % 10007, map_scaled(l.tail, k))

def keep_odd(l):
    if l is None: return None
    if l.head % 2 == 1: return List(l.head, keep_odd(l.tail))
    return keep_odd(l.tail)

def reverse(l, acc):
    if l is None: return acc
    return reverse(l.tail, List(l.head, acc))

def length(l):
    if l is None: return 0
    return 1 + length(l.tail)

def weigh(l, i):
    if l is None: return 0
    return (l.head * (i % 13 + 1) + weigh(l.tail, i + 1)) % 1000003

seed = 13
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    total = 0
    hits = 0
    for rnd in range(30):
        t = None
        half = None
        for i in range(300):
            t = insert(t, rand(5000))
            if i == 150: half = t
        for i in range(2000): hits += contains(t, i) + contains(half, i)
        total = (total + height(t) * 1000 + height(half)) % 1000003
        for k in range(2, 12):
            keys = flatten(t, None)
            odd = keep_odd(map_scaled(keys, k))
            back = reverse(odd, None)
            total = (total + length(keys) + length(odd) * 7 + weigh(back, 0)) % 1000003
    print("%d %d" % (total, hits))

main()
