class RBNode:
    __slots__ = ("key", "value", "red", "left", "right")
    def __init__(self, k, v):
        self.key = k
        self.value = v
        self.red = 1
        self.left = None
        self.right = None

class RBTree:
    __slots__ = ("root", "size", "rotations")
    def __init__(self):
        self.root = None
        self.size = 0
        self.rotations = 0
    def isRed(self, h):
        return h is not None and h.red == 1
    def rotateLeft(self, h):
        x = h.right
        h.right = x.left
        x.left = h
        x.red = h.red
        h.red = 1
        self.rotations += 1
        return x
    def rotateRight(self, h):
        x = h.left
        h.left = x.right
        x.right = h
        x.red = h.red
        h.red = 1
        self.rotations += 1
        return x
    def flip(self, h):
        h.red = 1 - h.red
        h.left.red = 1 - h.left.red
        h.right.red = 1 - h.right.red
    def insertAt(self, h, key, value):
        if h is None:
            self.size += 1
            return RBNode(key, value)
        if key < h.key: h.left = self.insertAt(h.left, key, value)
        elif key > h.key: h.right = self.insertAt(h.right, key, value)
        else: h.value += value
        if self.isRed(h.right) and not self.isRed(h.left): h = self.rotateLeft(h)
        if self.isRed(h.left) and self.isRed(h.left.left): h = self.rotateRight(h)
        if self.isRed(h.left) and self.isRed(h.right): self.flip(h)
        return h
    def insert(self, key, value):
        self.root = self.insertAt(self.root, key, value)
        self.root.red = 0
    def find(self, key):
        h = self.root
        while h is not None:
            if key < h.key: h = h.left
            elif key > h.key: h = h.right
            else: return h.value
        return -1
    def blackHeight(self, h):
        if h is None: return 1
        l = self.blackHeight(h.left)
        r = self.blackHeight(h.right)
        if l < 0 or l != r: return -1
        return l + (0 if h.red == 1 else 1)
    def ordered(self, h, low):
        if h is None: return low
        l = self.ordered(h.left, low)
        if l < 0 or l > h.key: return -1
        return self.ordered(h.right, h.key)
    def depth(self, h):
        if h is None: return 0
        l = self.depth(h.left)
        r = self.depth(h.right)
        return 1 + (l if l > r else r)

seed = 29
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    total = 0
    found = 0
    rotations = 0
    for rnd in range(4):
        t = RBTree()
        n = 12000
        for i in range(n):
            k = rand(50000)
            t.insert(k, i % 100)
        for i in range(2 * n):
            v = t.find(rand(50000))
            if v >= 0:
                found += 1
                total = (total + v) % 1000003
        for i in range(n // 2): t.insert(50000 + i, 1)
        rotations += t.rotations
        total = (total + t.size + t.blackHeight(t.root) * 1000 + t.depth(t.root) * 100 + t.ordered(t.root, 0)) % 1000003
    print("%d %d %d" % (total, found, rotations))

main()
