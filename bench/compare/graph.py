class Edge:
    __slots__ = ("to", "weight")
    def __init__(self, t, w): self.to = t; self.weight = w

class Node:
    __slots__ = ("id", "dist", "edges")
    def __init__(self, i): self.id = i; self.dist = 0; self.edges = []

class Item:
    __slots__ = ("dist", "node")
    def __init__(self, d, n): self.dist = d; self.node = n
    def before(self, o): return self.dist < o.dist or (self.dist == o.dist and self.node < o.node)

class Heap:
    def __init__(self): self.items = []
    def empty(self): return len(self.items) == 0
    def push(self, it):
        items = self.items
        items.append(it)
        i = len(items) - 1
        while i > 0:
            parent = (i - 1) // 2
            if not items[i].before(items[parent]): break
            items[i], items[parent] = items[parent], items[i]
            i = parent
    def pop(self):
        items = self.items
        top = items[0]
        last = items.pop()
        n = len(items)
        if n == 0: return top
        items[0] = last
        i = 0
        while True:
            l = 2 * i + 1
            if l >= n: break
            m = l
            if l + 1 < n and items[l + 1].before(items[l]): m = l + 1
            if not items[m].before(items[i]): break
            items[i], items[m] = items[m], items[i]
            i = m
        return top

class Graph:
    def __init__(self, n):
        self.nodes = [Node(i) for i in range(n)]
        self.pops = 0
    def connect(self, a, b, w):
        self.nodes[a].edges.append(Edge(b, w))
        self.nodes[b].edges.append(Edge(a, w))
    def dijkstra(self, source):
        nodes = self.nodes
        for node in nodes: node.dist = 1000000000
        nodes[source].dist = 0
        heap = Heap()
        heap.push(Item(0, source))
        while not heap.empty():
            it = heap.pop()
            self.pops += 1
            u = nodes[it.node]
            if it.dist > u.dist: continue
            for e in u.edges:
                d = u.dist + e.weight
                v = nodes[e.to]
                if d < v.dist:
                    v.dist = d
                    heap.push(Item(d, e.to))
        total = 0
        for node in nodes: total = (total + node.dist) % 1000000007
        return total
    def bfs(self, source):
        nodes = self.nodes
        for node in nodes: node.dist = -1
        queue = []
        head = 0
        nodes[source].dist = 0
        queue.append(nodes[source])
        far = 0
        while head < len(queue):
            u = queue[head]
            head += 1
            for e in u.edges:
                v = nodes[e.to]
                if v.dist < 0:
                    v.dist = u.dist + 1
                    if v.dist > far: far = v.dist
                    queue.append(v)
        return far * 100000 + len(queue)

seed = 31
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    total = 0
    pops = 0
    for rnd in range(5):
        n = 3000
        g = Graph(n)
        for i in range(n):
            g.connect(i, (i + 1) % n, 50 + rand(50))
            for k in range(3):
                to = rand(n)
                g.connect(i, to, 1 + rand(100))
        for s in range(3):
            src = rand(n)
            total = (total + g.dijkstra(src)) % 1000000007
            total = (total + g.bfs(src)) % 1000000007
        pops += g.pops
    print("%d %d" % (total, pops))

main()
