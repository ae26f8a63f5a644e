class Point:
    __slots__ = ("x", "y", "id")
    def __init__(self, x, y, i):
        self.x = x; self.y = y; self.id = i

class Hits:
    def __init__(self):
        self.count = 0; self.sum = 0; self.visited = 0

class Quad:
    __slots__ = ("x0", "y0", "x1", "y1", "points", "kids")
    def __init__(self, ax, ay, bx, by):
        self.x0 = ax; self.y0 = ay; self.x1 = bx; self.y1 = by
        self.points = []; self.kids = []
    def insert(self, p):
        if self.kids:
            self.child(p).insert(p)
            return
        self.points.append(p)
        if len(self.points) > 8 and self.x1 - self.x0 > 0.001:
            self.split()
    def child(self, p):
        mx = (self.x0 + self.x1) * 0.5
        my = (self.y0 + self.y1) * 0.5
        k = 0
        if p.x >= mx: k += 1
        if p.y >= my: k += 2
        return self.kids[k]
    def split(self):
        x0, y0, x1, y1 = self.x0, self.y0, self.x1, self.y1
        mx = (x0 + x1) * 0.5
        my = (y0 + y1) * 0.5
        self.kids = [Quad(x0, y0, mx, my), Quad(mx, y0, x1, my), Quad(x0, my, mx, y1), Quad(mx, my, x1, y1)]
        for p in self.points:
            self.child(p).insert(p)
        self.points = []
    def query(self, ax, ay, bx, by, h):
        if ax > self.x1 or bx < self.x0 or ay > self.y1 or by < self.y0:
            return
        h.visited += 1
        if self.kids:
            for k in self.kids:
                k.query(ax, ay, bx, by, h)
            return
        for p in self.points:
            if p.x >= ax and p.x <= bx and p.y >= ay and p.y <= by:
                h.count += 1
                h.sum = (h.sum + p.id) % 1000003
    def depth(self):
        d = 0
        for k in self.kids:
            d = max(d, k.depth())
        return d + 1

seed = 53
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    pts = []
    for i in range(20000):
        if i % 2 == 0:
            c = rand(8)
            x = (c * 113 % 900 + rand(100)) / 1000.0
            y = (c * 271 % 900 + rand(100)) / 1000.0
            pts.append(Point(x, y, i))
        else:
            x = rand(100000) / 100000.0
            y = rand(100000) / 100000.0
            pts.append(Point(x, y, i))
    check = 0
    for rnd in range(4):
        root = Quad(0.0, 0.0, 1.0, 1.0)
        for p in pts:
            root.insert(p)
        h = Hits()
        for q in range(6000):
            ax = rand(1000) / 1000.0
            ay = rand(1000) / 1000.0
            w = (1 + rand(60)) / 1000.0
            hgt = (1 + rand(60)) / 1000.0
            root.query(ax, ay, ax + w, ay + hgt, h)
        print("%d %d %d %d %d" % (rnd, root.depth(), h.count, h.sum, h.visited))
        check = (check * 31 + h.count + h.sum + h.visited) % 1000003
        for p in pts:
            p.x = (p.x * 7.0 + rand(1000) / 1000.0) / 8.0
            p.y = (p.y * 7.0 + rand(1000) / 1000.0) / 8.0
    print(check)

main()
