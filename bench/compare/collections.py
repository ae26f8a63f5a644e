class Vector:
    def __init__(self): self.data = []
    def push(self, v): self.data.append(v)
    def get(self, i): return self.data[i]
    def set(self, i, v): self.data[i] = v
    def size(self): return len(self.data)

class Stack:
    def __init__(self): self.items = []
    def push(self, v): self.items.append(v)
    def pop(self): return self.items.pop()
    def top(self): return self.items[-1]
    def empty(self): return len(self.items) == 0

class Queue:
    def __init__(self): self.items = []; self.head = 0
    def push(self, v): self.items.append(v)
    def pop(self):
        v = self.items[self.head]
        self.head += 1
        if self.head >= 1024 and self.head * 2 >= len(self.items):
            del self.items[:self.head]
            self.head = 0
        return v
    def size(self): return len(self.items) - self.head
    def empty(self): return self.head == len(self.items)

class Point:
    __slots__ = ("x", "y")
    def __init__(self, x, y): self.x = x; self.y = y

seed = 7
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def next_greater(v):
    n = v.size()
    nxt = Vector()
    for i in range(n): nxt.push(n)
    s = Stack()
    for i in range(n):
        while not s.empty() and v.get(s.top()) < v.get(i): nxt.set(s.pop(), i)
        s.push(i)
    total = 0
    for i in range(n): total = (total + nxt.get(i) * (i % 7 + 1)) % 1000000007
    return total

def josephus(n, k):
    q = Queue()
    for i in range(1, n + 1): q.push(i)
    check = 0
    order = 0
    while q.size() > 1:
        for j in range(1, k): q.push(q.pop())
        order += 1
        check = (check + q.pop() * (order % 97 + 1)) % 1000000007
    return (check + q.pop()) % 1000000007

def grid_search(w, h):
    wall = Vector()
    for i in range(w * h): wall.push(1 if rand(100) < 28 else 0)
    wall.set(0, 0)
    dist = Vector()
    for i in range(w * h): dist.push(-1)
    q = Queue()
    q.push(Point(0, 0))
    dist.set(0, 0)
    reached = 0
    far = 0
    while not q.empty():
        p = q.pop()
        d = dist.get(p.y * w + p.x)
        reached += 1
        far += d
        for direction in range(4):
            nx = p.x
            ny = p.y
            if direction == 0: nx += 1
            elif direction == 1: nx -= 1
            elif direction == 2: ny += 1
            else: ny -= 1
            if nx < 0 or ny < 0 or nx >= w or ny >= h: continue
            at = ny * w + nx
            if wall.get(at) == 1 or dist.get(at) >= 0: continue
            dist.set(at, d + 1)
            q.push(Point(nx, ny))
    return reached * 1000 + far % 1000

def main():
    a = b = c = 0
    for rnd in range(15):
        v = Vector()
        for i in range(20000): v.push(rand(100000))
        a = (a + next_greater(v)) % 1000000007
        b = (b + josephus(3000 + rnd * 100, 3 + rnd)) % 1000000007
        c = (c + grid_search(120, 100)) % 1000000007
    print("%d %d %d" % (a, b, c))

main()
