class TreeNode:
    __slots__ = ("value", "depth", "kids")
    def __init__(self, v, d):
        self.value = v
        self.depth = d
        self.kids = []
    def add(self, child): self.kids.append(child)
    def count(self):
        n = 1
        for k in self.kids: n += k.count()
        return n
    def sum(self):
        s = self.value
        for k in self.kids: s = (s + k.sum()) % 1000003
        return s
    def height(self):
        h = 0
        for kid in self.kids:
            k = kid.height()
            if k > h: h = k
        return h + 1
    def prune(self, m):
        dropped = 0
        i = 0
        while i < len(self.kids):
            if self.kids[i].value % m == 0:
                del self.kids[i]
                dropped += 1
            else:
                dropped += self.kids[i].prune(m)
                i += 1
        return dropped

seed = 5
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def build(depth, limit):
    node = TreeNode(rand(1000), depth)
    if depth < limit:
        n = 1 + rand(5)
        for i in range(n): node.add(build(depth + 1, limit))
    return node

def leaves(node, out):
    if not node.kids:
        out.append(node)
        return
    for k in node.kids: leaves(k, out)

def main():
    total = 0
    nodes = 0
    for rnd in range(50):
        root = build(0, 8)
        nodes += root.count()
        total = (total + root.sum() + root.height()) % 1000003
        dropped = root.prune(7 + rnd % 5)
        found = []
        leaves(root, found)
        deep = 0
        for f in found: deep += f.depth
        total = (total + dropped * 3 + root.count() + root.sum() + deep) % 1000003
        root = None
    print("%d %d" % (nodes, total))

main()
