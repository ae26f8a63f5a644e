# Loop finding on a control-flow graph of block objects: a recursive
# depth-first numbering, union-find nodes with path compression, and per
# header the blocks reached backwards, kept in dicts by block id.
import sys
sys.setrecursionlimit(10000)


class Block:
    def __init__(self, i):
        self.id = i
        self.succs = []
        self.preds = []

    def edge_to(self, b):
        self.succs.append(b)
        b.preds.append(self)


class UnionNode:
    def __init__(self, b, n):
        self.block = b
        self.parent = self
        self.dfs = n

    def find(self):
        p = self
        while p.parent is not p:
            p = p.parent
        q = self
        while q.parent is not p:
            nxt = q.parent
            q.parent = p
            q = nxt
        return p


class Finder:
    def __init__(self):
        self.number = {}
        self.last = []
        self.nodes = []
        self.loops = 0
        self.depth_sum = 0

    def dfs(self, b, current):
        self.nodes.append(UnionNode(b, current))
        self.last.append(current)
        self.number[b.id] = current
        last_id = current
        for s in b.succs:
            if s.id not in self.number:
                last_id = self.dfs(s, last_id + 1)
        self.last[self.number[b.id]] = last_id
        return last_id

    def is_ancestor(self, w, v):
        return w <= v and v <= self.last[w]

    def run(self, start):
        self.number = {}
        self.last = []
        self.nodes = []
        count = self.dfs(start, 0) + 1
        for w in range(count - 1, -1, -1):
            header = self.nodes[w]
            hb = header.block
            body = {}
            work = []
            for p in hb.preds:
                if p.id not in self.number:
                    continue
                v = self.number[p.id]
                if self.is_ancestor(w, v) and v != w:
                    work.append(self.nodes[v].find().dfs)
            if not work:
                continue
            self.loops += 1
            while work:
                x = work.pop()
                if x in body or x == w:
                    continue
                body[x] = 1
                xb = self.nodes[x].block
                for p in xb.preds:
                    if p.id not in self.number:
                        continue
                    y = self.number[p.id]
                    if self.is_ancestor(w, y):
                        r = self.nodes[y].find().dfs
                        if r != w and r not in body:
                            work.append(r)
            self.depth_sum += len(body)
            for k in body:
                self.nodes[k].parent = header


seed = 4242


def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n


def main():
    blocks = []
    n = 400
    for i in range(n):
        blocks.append(Block(i))
    for i in range(n - 1):
        blocks[i].edge_to(blocks[i + 1])
        if i % 5 == 4:
            blocks[i].edge_to(blocks[i - rand(4)])
        if i % 17 == 3:
            blocks[i].edge_to(blocks[i - rand(i + 1)])
        if i % 11 == 2 and i + 3 < n:
            blocks[i].edge_to(blocks[i + 3])
    f = Finder()
    total = 0
    for _ in range(900):
        f.loops = 0
        f.run(blocks[0])
        total += f.loops
    print("%d %d" % (total, f.depth_sum))


main()
