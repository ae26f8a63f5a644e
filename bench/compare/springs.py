# Cloth of points joined by springs, Verlet steps, vectors as small objects
# whose methods return new vectors, points read and moved through accessors.
import math


class Vec2:
    def __init__(self, x, y):
        self.x = x
        self.y = y

    def add(self, o):
        return Vec2(self.x + o.x, self.y + o.y)

    def sub(self, o):
        return Vec2(self.x - o.x, self.y - o.y)

    def scale(self, k):
        return Vec2(self.x * k, self.y * k)

    def length(self):
        return math.sqrt(self.x * self.x + self.y * self.y)


class Point:
    def __init__(self, x, y, p):
        self.pos = Vec2(x, y)
        self.prev = Vec2(x, y)
        self.pinned = p

    def get_pos(self):
        return self.pos

    def set_pos(self, p):
        self.pos = p

    def is_pinned(self):
        return self.pinned

    def step(self, gravity):
        if self.pinned:
            return
        velocity = self.pos.sub(self.prev).scale(0.99)
        self.prev = self.pos
        self.pos = self.pos.add(velocity).add(gravity)


class Spring:
    def __init__(self, p, q):
        self.a = p
        self.b = q
        self.rest = q.get_pos().sub(p.get_pos()).length()

    def solve(self):
        d = self.b.get_pos().sub(self.a.get_pos())
        length = d.length()
        if length == 0.0:
            return
        diff = (length - self.rest) / length * 0.5
        move = d.scale(diff)
        if not self.a.is_pinned():
            self.a.set_pos(self.a.get_pos().add(move))
        if not self.b.is_pinned():
            self.b.set_pos(self.b.get_pos().sub(move))


class Cloth:
    def __init__(self, w, h):
        self.w = w
        self.h = h
        self.points = []
        self.springs = []
        for j in range(h):
            for i in range(w):
                pin = 1 if j == 0 and i % 4 == 0 else 0
                self.points.append(Point(i * 10.0, j * 10.0, pin))
        for j in range(h):
            for i in range(w):
                if i + 1 < w:
                    self.springs.append(Spring(self.at(i, j), self.at(i + 1, j)))
                if j + 1 < h:
                    self.springs.append(Spring(self.at(i, j), self.at(i, j + 1)))

    def at(self, i, j):
        return self.points[j * self.w + i]

    def step(self, gravity, iterations):
        for p in self.points:
            p.step(gravity)
        for _ in range(iterations):
            for s in self.springs:
                s.solve()

    def energy(self):
        e = 0.0
        for p in self.points:
            e += p.get_pos().y
        return e


cloth = Cloth(24, 16)
gravity = Vec2(0.0, 0.3)
for t in range(150):
    cloth.step(gravity, 3)
print("%.4f" % cloth.energy())
