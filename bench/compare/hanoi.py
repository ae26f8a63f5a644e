class Disc:
    __slots__ = ("size", "next")
    def __init__(self, s):
        self.size = s
        self.next = None

class Peg:
    __slots__ = ("id", "count", "top")
    def __init__(self, i):
        self.id = i
        self.count = 0
        self.top = None
    def push(self, d):
        d.next = self.top
        self.top = d
        self.count += 1
    def pop(self):
        d = self.top
        self.top = d.next
        d.next = None
        self.count -= 1
        return d
    def topSize(self):
        return 1000 if self.top is None else self.top.size
    def signature(self):
        s = 0
        d = self.top
        while d is not None:
            s = (s * 37 + d.size) % 1000003
            d = d.next
        return s

class Towers:
    __slots__ = ("pegs", "moves", "illegal", "check")
    def __init__(self, discs):
        self.pegs = [Peg(i) for i in range(3)]
        for s in range(discs, 0, -1): self.pegs[0].push(Disc(s))
        self.moves = 0
        self.illegal = 0
        self.check = 0
    def move(self, frm, to):
        d = frm.pop()
        if to.topSize() < d.size: self.illegal += 1
        to.push(d)
        self.moves += 1
        self.check = (self.check * 3 + d.size * (to.id + 1) + frm.count) % 1000003
    def solve(self, n, frm, to, via):
        if n == 0: return
        self.solve(n - 1, frm, via, to)
        self.move(frm, to)
        self.solve(n - 1, via, to, frm)

def main():
    total = 0
    moves = 0
    for rnd in range(24):
        discs = 10 + rnd % 8
        t = Towers(discs)
        t.solve(discs, t.pegs[0], t.pegs[2], t.pegs[1])
        t.solve(discs, t.pegs[2], t.pegs[1], t.pegs[0])
        moves += t.moves
        total = (total + t.check + t.illegal * 1000 + t.pegs[1].signature() + t.pegs[1].count) % 1000003
    print("%d %d" % (moves, total))

main()
