class Item:
    __slots__ = ("key", "tag")
    def __init__(self, k, t): self.key = k; self.tag = t
def main():
    n = 100000
    items, ints = [], []
    seed = 11
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        items.append(Item(seed % 5000, i))
        ints.append(seed % 1000000)
    items.sort(key=lambda it: (it.key, it.tag))
    ints.sort()
    i, j = 0, n - 1
    while i < j:
        ints[i], ints[j] = ints[j], ints[i]; i += 1; j -= 1
    s = 0
    for k in range(0, n, 100): s += items[k].key * 7 + items[k].tag
    found = 0
    for k in range(300): found += ints.index(ints[(k * 331) % n])
    print("%d %d %d %d %d %d" % (items[0].key, items[n - 1].tag, ints[0], ints[n - 1], s, found))
main()
