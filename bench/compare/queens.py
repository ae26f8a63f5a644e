class Board:
    __slots__ = ("n", "cols", "up", "down", "queens", "solutions", "tried", "check")
    def __init__(self, size):
        self.n = size
        self.cols = [0] * size
        self.queens = [-1] * size
        self.up = [0] * (2 * size - 1)
        self.down = [0] * (2 * size - 1)
        self.solutions = 0
        self.tried = 0
        self.check = 0
    def safe(self, row, col):
        return self.cols[col] == 0 and self.up[row + col] == 0 and self.down[row - col + self.n - 1] == 0
    def mark(self, row, col, v):
        self.cols[col] = v
        self.up[row + col] = v
        self.down[row - col + self.n - 1] = v
        self.queens[row] = col if v == 1 else -1
    def signature(self):
        s = 0
        for r in range(self.n): s = (s * self.n + self.queens[r]) % 1000003
        return s
    def solve(self, row):
        if row == self.n:
            self.solutions += 1
            self.check = (self.check + self.signature()) % 1000003
            return
        for col in range(self.n):
            self.tried += 1
            if self.safe(row, col):
                self.mark(row, col, 1)
                self.solve(row + 1)
                self.mark(row, col, 0)

def main():
    total = 0
    tried = 0
    for rnd in range(2):
        for size in range(4, 12):
            b = Board(size)
            b.solve(0)
            tried += b.tried
            total = (total * 7 + b.solutions * 1000 + b.check) % 1000003
            if rnd == 0: print("%d %d" % (size, b.solutions))
    print("%d %d" % (tried, total))

main()
