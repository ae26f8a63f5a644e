class Cell:
    __slots__ = ("value", "next")
    def __init__(self, v, n): self.value = v; self.next = n
    def get(self): return self.value
class List:
    def __init__(self): self.head = None; self.count = 0
    def push(self, v): self.head = Cell(v, self.head); self.count += 1
    def sum(self):
        s = 0
        c = self.head
        while c is not None: s += c.get(); c = c.next
        return s
    def reversed(self):
        r = List()
        c = self.head
        while c is not None: r.push(c.value * 2 + 1); c = c.next
        return r
total = 0
for rnd in range(20):
    l = List()
    for i in range(20000): l.push((i * 7 + rnd) % 1000)
    r = l.reversed()
    total = (total + l.sum() + r.sum() + r.count) % 1000000007
print(total)
