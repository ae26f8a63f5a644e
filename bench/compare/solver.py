class Cell:
    __slots__ = ("value", "cands")
    def __init__(self, v, c): self.value = v; self.cands = c

def bits(mask):
    n = 0
    for v in range(1, 10):
        if mask & (1 << v): n += 1
    return n

guesses = 0

class Board:
    def __init__(self): self.cells = []
    def fill(self):
        for i in range(81): self.cells.append(Cell(0, 0x3fe))
    def clone(self):
        b = Board()
        for c in self.cells: b.cells.append(Cell(c.value, c.cands))
        return b
    def drop(self, j, v):
        c = self.cells[j]
        if c.value != 0: return c.value != v
        c.cands &= ~(1 << v)
        return c.cands != 0
    def assign(self, i, v):
        cell = self.cells[i]
        cell.value = v
        cell.cands = 1 << v
        r = i // 9
        c = i % 9
        br = r // 3 * 3
        bc = c // 3 * 3
        for k in range(9):
            j = r * 9 + k
            if j != i and not self.drop(j, v): return False
            j = k * 9 + c
            if j != i and not self.drop(j, v): return False
            j = (br + k // 3) * 9 + bc + k % 3
            if j != i and not self.drop(j, v): return False
        return True
    def checksum(self):
        s = 0
        for i in range(81): s += self.cells[i].value * (i + 1)
        return s

def solve(b):
    global guesses
    while True:
        best = -1
        best_count = 10
        for i in range(81):
            c = b.cells[i]
            if c.value == 0:
                n = bits(c.cands)
                if n < best_count:
                    best = i
                    best_count = n
        if best < 0: return b
        cands = b.cells[best].cands
        if best_count == 1:
            v = 1
            while not cands & (1 << v): v += 1
            if not b.assign(best, v): return None
            continue
        for v in range(1, 10):
            if cands & (1 << v):
                guesses += 1
                trial = b.clone()
                if trial.assign(best, v):
                    done = solve(trial)
                    if done is not None: return done
        return None

seed = 29
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    total = 0
    solved = 0
    for p in range(400):
        perm = list(range(10))
        for k in range(9, 1, -1):
            j = 1 + rand(k)
            perm[k], perm[j] = perm[j], perm[k]
        grid = []
        for r in range(9):
            for c in range(9): grid.append(perm[(r * 3 + r // 3 + c) % 9 + 1])
        blanks = 62 + rand(8)
        for k in range(blanks): grid[rand(81)] = 0
        b = Board()
        b.fill()
        for i in range(81):
            if grid[i] != 0: b.assign(i, grid[i])
        done = solve(b)
        if done is not None:
            solved += 1
            total = (total * 31 + done.checksum()) % 1000003
    print("%d %d %d" % (solved, guesses, total))

main()
