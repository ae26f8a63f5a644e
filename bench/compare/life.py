class Cell:
    __slots__ = ("alive", "next", "births", "neighbours")
    def __init__(self):
        self.alive = 0; self.next = 0; self.births = 0
        self.neighbours = []
    def live_neighbours(self):
        n = 0
        for c in self.neighbours: n += c.alive
        return n
    def decide(self):
        n = self.live_neighbours()
        if self.alive == 1:
            self.next = 1 if n == 2 or n == 3 else 0
        else:
            self.next = 1 if n == 3 else 0
    def commit(self):
        born = 0
        if self.next == 1 and self.alive == 0:
            self.births += 1
            born = 1
        self.alive = self.next
        return born

class Board:
    def __init__(self, w, h):
        self.width = w; self.height = h; self.generation = 0
        self.cells = [Cell() for _ in range(w * h)]
        for y in range(h):
            for x in range(w):
                c = self.cells[y * w + x]
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        if dx != 0 or dy != 0: c.neighbours.append(self.at(x + dx, y + dy))
    def at(self, x, y):
        return self.cells[((y + self.height) % self.height) * self.width + (x + self.width) % self.width]
    def step(self):
        for c in self.cells: c.decide()
        born = 0
        for c in self.cells: born += c.commit()
        self.generation += 1
        return born
    def population(self):
        n = 0
        for c in self.cells: n += c.alive
        return n
    def signature(self):
        s = 0
        for c in self.cells:
            s = (s * 3 + c.alive + c.births) % 1000003
        return s

seed = 29
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

board = Board(90, 60)
for c in board.cells:
    if rand(3) == 0: c.alive = 1
board.at(1, 0).alive = 1
board.at(2, 1).alive = 1
board.at(0, 2).alive = 1
board.at(1, 2).alive = 1
board.at(2, 2).alive = 1
births = 0
for g in range(200):
    births += board.step()
    if board.generation % 25 == 0: print("%d %d" % (board.generation, board.population()))
print("%d %d" % (births, board.signature()))
