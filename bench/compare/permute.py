class Permuter:
    __slots__ = ("items", "count", "derangements", "check")
    def __init__(self, n):
        self.items = list(range(n))
        self.count = 0
        self.derangements = 0
        self.check = 0
    def swap(self, i, j):
        items = self.items
        t = items[i]
        items[i] = items[j]
        items[j] = t
    def visit(self):
        self.count += 1
        items = self.items
        fixed = 0
        for i in range(len(items)):
            if items[i] == i: fixed += 1
        if fixed == 0: self.derangements += 1
        self.check = (self.check * 3 + fixed + items[0] * items[len(items) - 1]) % 1000003
    def permute(self, k):
        n = len(self.items)
        if k == n:
            self.visit()
            return
        for i in range(k, n):
            self.swap(k, i)
            self.permute(k + 1)
            self.swap(k, i)

def main():
    total = 0
    count = 0
    for rnd in range(2):
        for n in range(1, 10):
            p = Permuter(n)
            p.permute(0)
            count += p.count
            total = (total * 11 + p.derangements + p.check) % 1000003
            if rnd == 0: print("%d %d %d" % (n, p.count, p.derangements))
    print("%d %d" % (count, total))

main()
