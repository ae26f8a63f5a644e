import math

class Shape:
    def area(self): return 0.0
    def perimeter(self): return 0.0
    def corners(self): return 0
    def scale(self, k): pass

class Circle(Shape):
    def __init__(self, r): self.r = r
    def area(self): return 3.141592653589793 * self.r * self.r
    def perimeter(self): return 2.0 * 3.141592653589793 * self.r
    def scale(self, k): self.r *= k

class Rect(Shape):
    def __init__(self, w, h): self.w = w; self.h = h
    def area(self): return self.w * self.h
    def perimeter(self): return 2.0 * (self.w + self.h)
    def corners(self): return 4
    def scale(self, k): self.w *= k; self.h *= k

class Square(Rect):
    def __init__(self, side): Rect.__init__(self, side, side)
    def perimeter(self): return 4.0 * self.w

class Triangle(Shape):
    def __init__(self, a, b, c): self.a = a; self.b = b; self.c = c
    def perimeter(self): return self.a + self.b + self.c
    def area(self):
        s = (self.a + self.b + self.c) / 2.0
        return math.sqrt(s * (s - self.a) * (s - self.b) * (s - self.c))
    def corners(self): return 3
    def scale(self, k): self.a *= k; self.b *= k; self.c *= k

seed = 3
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def make():
    kind = rand(4)
    if kind == 0: return Circle(1.0 + rand(50) / 10.0)
    if kind == 1:
        w = 1.0 + rand(40)
        return Rect(w, 1.0 + rand(30) / 4.0)
    if kind == 2: return Square(0.5 + rand(20))
    x = 2 + rand(20)
    y = 2 + rand(20)
    lo = x - y if x > y else y - x
    z = lo + 1 + rand(x + y - lo - 1)
    return Triangle(float(x), float(y), float(z))

def main():
    areas = 0.0
    perimeters = 0.0
    corners = 0
    bigger = 0
    for rnd in range(30):
        scene = [make() for i in range(6000)]
        largest = 0.0
        for p in range(3):
            for s in scene:
                a = s.area()
                areas += a
                perimeters += s.perimeter()
                corners += s.corners()
                if a > largest: largest = a
            for s in scene:
                if s.area() > s.perimeter():
                    s.scale(0.5)
                    bigger += 1
                else:
                    s.scale(1.25)
        for i in range(0, len(scene), 3): scene[i] = make()
        for s in scene: areas += s.area() / 1000.0
        areas += largest
    print("%.6f %.6f %d %d" % (areas, perimeters, corners, bigger))

main()
