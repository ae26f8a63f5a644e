# Lazy pipelines of iterator objects: a source over a range or over a list
# object, then stages that map, filter, take and pair values, each stage an
# object that pulls from the one below it through virtual hasNext/next
# calls. Each round builds new pipelines and drains them into sums.
class Source:
    def hasNext(self):
        return False
    def next(self):
        return 0
class Range(Source):
    def __init__(self, a, b, s):
        self.at = a
        self.end = b
        self.step = s
    def hasNext(self):
        return self.at < self.end
    def next(self):
        v = self.at
        self.at += self.step
        return v
class IntList:
    def __init__(self):
        self.items = []
    def add(self, v):
        self.items.append(v)
    def size(self):
        return len(self.items)
    def get(self, i):
        return self.items[i]
class ListSource(Source):
    def __init__(self, l):
        self.list = l
        self.i = 0
    def hasNext(self):
        return self.i < self.list.size()
    def next(self):
        v = self.list.get(self.i)
        self.i += 1
        return v
class Stage(Source):
    def hasNext(self):
        return self.inner.hasNext()
    def next(self):
        return self.inner.next()
class Scale(Stage):
    def __init__(self, s, b, p):
        self.inner = s
        self.by = b
        self.plus = p
    def next(self):
        return self.inner.next() * self.by + self.plus
# Keeps the values whose remainder by m is r; it reads one ahead.
class Keep(Stage):
    def __init__(self, s, m, r):
        self.inner = s
        self.m = m
        self.r = r
        self.ready = False
        self.value = 0
    def hasNext(self):
        while not self.ready and self.inner.hasNext():
            v = self.inner.next()
            if v % self.m == self.r:
                self.value = v
                self.ready = True
        return self.ready
    def next(self):
        self.hasNext()
        self.ready = False
        return self.value
class Take(Stage):
    def __init__(self, s, n):
        self.inner = s
        self.left = n
    def hasNext(self):
        return self.left > 0 and self.inner.hasNext()
    def next(self):
        self.left -= 1
        return self.inner.next()
# Pairs two sources value by value into a * 3 + b, until either ends.
class Zip(Source):
    def __init__(self, x, y):
        self.a = x
        self.b = y
    def hasNext(self):
        return self.a.hasNext() and self.b.hasNext()
    def next(self):
        return self.a.next() * 3 + self.b.next()
def drain(s):
    total = 0
    count = 0
    while s.hasNext():
        total = (total + s.next()) % 1000003
        count += 1
    return total * 10 + count % 10
squares = IntList()
for i in range(500):
    squares.add(i * i % 977)
check = 0
for round in range(300):
    a = Keep(Scale(Range(0, 3000, 1), 3, round), 7, round % 7)
    b = Take(Scale(ListSource(squares), 2, 1), 400)
    z = Zip(Keep(Range(round, 20000, 3), 2, 0), ListSource(squares))
    r = drain(a) + drain(b) * 7 + drain(z) * 13
    check = (check * 31 + r) % 1000003
    if round % 100 == 0:
        print("round %d: %d" % (round, r))
print("check %d" % check)
