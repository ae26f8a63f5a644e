# Shortest paths over a weighted grid: node objects hold their edges as
# objects in a member array, and a binary heap class over a member array
# of entry objects orders the frontier (stale entries are skipped, not
# removed). Each source's run sums its distances and counts the entries
# it pushed.
class Edge:
    def __init__(self, t, weight):
        self.to = t
        self.w = weight
class Node:
    def __init__(self, i):
        self.id = i
        self.dist = 0
        self.done = 0
        self.edges = []
    def link(self, other, w):
        self.edges.append(Edge(other, w))
class Entry:
    def __init__(self, n, d):
        self.node = n
        self.dist = d
class Heap:
    def __init__(self):
        self.items = []
        self.pushed = 0
    def empty(self):
        return len(self.items) == 0
    def push(self, e):
        self.pushed += 1
        items = self.items
        items.append(e)
        i = len(items) - 1
        while i > 0:
            p = (i - 1) // 2
            if items[p].dist <= e.dist:
                break
            items[i] = items[p]
            i = p
        items[i] = e
    def pop(self):
        items = self.items
        top = items[0]
        last = items.pop()
        n = len(items)
        if n > 0:
            i = 0
            while True:
                c = 2 * i + 1
                if c >= n:
                    break
                if c + 1 < n and items[c + 1].dist < items[c].dist:
                    c += 1
                if last.dist <= items[c].dist:
                    break
                items[i] = items[c]
                i = c
            items[i] = last
        return top
class Graph:
    def __init__(self, width, height):
        self.seed = 7
        self.nodes = [Node(i) for i in range(width * height)]
        for y in range(height):
            for x in range(width):
                n = self.nodes[y * width + x]
                if x + 1 < width:
                    self.connect(n, self.nodes[y * width + x + 1])
                if y + 1 < height:
                    self.connect(n, self.nodes[(y + 1) * width + x])
    def next(self):
        self.seed = (self.seed * 75 + 74) % 65537
        return self.seed
    def connect(self, a, b):
        w = 1 + self.next() % 9
        a.link(b, w)
        b.link(a, w + self.next() % 3)
    # The sum of the distances from source to every node, and the heap's
    # pushes, as (sum % 1000000) * 1000 + pushes % 1000.
    def run(self, source):
        for n in self.nodes:
            n.dist = 1000000000
            n.done = 0
        heap = Heap()
        self.nodes[source].dist = 0
        heap.push(Entry(self.nodes[source], 0))
        while not heap.empty():
            e = heap.pop()
            n = e.node
            if n.done:
                continue
            n.done = 1
            for edge in n.edges:
                d = n.dist + edge.w
                if d < edge.to.dist:
                    edge.to.dist = d
                    heap.push(Entry(edge.to, d))
        total = 0
        for n in self.nodes:
            total += n.dist
        return (total % 1000000) * 1000 + heap.pushed % 1000
g = Graph(60, 60)
check = 0
for s in range(24):
    r = g.run((s * 149) % 3600)
    check = (check * 31 + r) % 1000003
    if s % 8 == 0:
        print("source %d: %d" % ((s * 149) % 3600, r))
print("check %d" % check)
