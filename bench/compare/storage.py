class StoreNode:
    __slots__ = ("data", "kids")
    def __init__(self, v):
        self.data = [v, v * 3 % 17]
        self.kids = []

seed = 41
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def build(depth):
    node = StoreNode(rand(1000))
    if depth > 0:
        for i in range(4): node.kids.append(build(depth - 1))
    return node

def count(node):
    n = 1
    for k in node.kids: n += count(k)
    return n

def weigh(node):
    s = node.data[0] + node.data[1]
    for i in range(len(node.kids)): s = (s + weigh(node.kids[i]) * (i + 1)) % 1000003
    return s

def main():
    kept = [None] * 8
    nodes = 0
    total = 0
    for rnd in range(18):
        tree = build(6 + rnd % 2)
        nodes += count(tree)
        total = (total + weigh(tree)) % 1000003
        if rnd % 3 == 0: kept[rand(8)] = tree
        tree = None
    for t in kept:
        if t is not None: total = (total * 3 + count(t) + weigh(t)) % 1000003
    print("%d %d" % (nodes, total))

main()
