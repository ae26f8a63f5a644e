class V2:
    __slots__ = ("x", "y")
    def __init__(self, x, y): self.x = x; self.y = y
    def __add__(a, b): return V2(a.x + b.x, a.y + b.y)
    def __sub__(a, b): return V2(a.x - b.x, a.y - b.y)
    def __mul__(a, k): return V2(a.x * k, a.y * k)
    def dot(self, o): return self.x * o.x + self.y * o.y
    def len2(self): return self.x * self.x + self.y * self.y
p = V2(0.0, 0.0); v = V2(1.0, 0.5); c = V2(3.0, -2.0)
acc = 0.0
for i in range(400000):
    d = c - p
    v = v + d * 0.001
    p = p + v * 0.01
    acc += p.dot(v) * 0.000001 + d.len2() * 0.0000001
print("%.6f %.6f %.6f" % (p.x, p.y, acc))
