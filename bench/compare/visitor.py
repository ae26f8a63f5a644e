class Expr:
    def eval(self): return 0
    def size(self): return 1
class Num(Expr):
    def __init__(self, x): self.v = x
    def eval(self): return self.v
class Add(Expr):
    def __init__(self, x, y): self.a = x; self.b = y
    def eval(self): return (self.a.eval() + self.b.eval()) % 10007
    def size(self): return 1 + self.a.size() + self.b.size()
class Mul(Expr):
    def __init__(self, x, y): self.a = x; self.b = y
    def eval(self): return (self.a.eval() * self.b.eval()) % 10007
    def size(self): return 1 + self.a.size() + self.b.size()
def build(depth, seed):
    if depth == 0: return Num(seed % 10)
    if seed % 3 == 0: return Mul(build(depth - 1, (seed * 7 + 1) % 100003), build(depth - 1, (seed * 3 + 2) % 100003))
    return Add(build(depth - 1, (seed * 5 + 3) % 100003), build(depth - 1, seed + 4))
total = 0
for rnd in range(120):
    e = build(12, rnd)
    total = (total + e.eval() + e.size()) % 1000000007
print(total)
