class Row:
    __slots__ = ("cells",)
    def __init__(self, n): self.cells = [0] * n
def main():
    n = 1200
    a, b = [], []
    seed = 13
    for i in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        a.append((seed >> 16) % 4)
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        b.append((seed >> 16) % 4)
    rows = [Row(n + 1) for i in range(n + 1)]
    for i in range(1, n + 1):
        up, cur = rows[i - 1], rows[i]
        for j in range(1, n + 1):
            if a[i - 1] == b[j - 1]: cur.cells[j] = up.cells[j - 1] + 1
            else: cur.cells[j] = up.cells[j] if up.cells[j] > cur.cells[j - 1] else cur.cells[j - 1]
    prev = list(range(n + 1))
    nxt = [0] * (n + 1)
    for i in range(1, n + 1):
        nxt[0] = i
        for j in range(1, n + 1):
            best = prev[j - 1] + (0 if a[i - 1] == b[j - 1] else 1)
            d = prev[j] + 1
            ins = nxt[j - 1] + 1
            if d < best: best = d
            if ins < best: best = ins
            nxt[j] = best
        prev, nxt = nxt, prev
    print("%d %d" % (rows[n].cells[n], prev[n]))
main()
