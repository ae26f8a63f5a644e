class Ball:
    __slots__ = ("x", "y", "vx", "vy", "bounces")
    def __init__(self, x, y, vx, vy):
        self.x = x; self.y = y; self.vx = vx; self.vy = vy; self.bounces = 0
    def step(self, w, h):
        self.x += self.vx
        self.y = self.y + self.vy
        self.vy += 1
        hit = 0
        if self.x < 0:
            self.x = -self.x; self.vx = -self.vx; hit = 1
        elif self.x > w:
            self.x = 2 * w - self.x; self.vx = -self.vx; hit = 1
        if self.y < 0:
            self.y = -self.y; self.vy = -self.vy; hit = 1
        elif self.y > h:
            self.y = 2 * h - self.y; self.vy = -(self.vy * 9 // 10); hit = 1
        self.bounces += hit
        return hit
    def speed(self):
        return (-self.vx if self.vx < 0 else self.vx) + (-self.vy if self.vy < 0 else self.vy)
    def brake(self):
        self.vx = -(-self.vx // 2) if self.vx < 0 else self.vx // 2
        self.vy = -(-self.vy // 2) if self.vy < 0 else self.vy // 2

seed = 3
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def launch(w, h):
    x = rand(w)
    y = rand(h)
    vx = rand(61) - 30
    vy = rand(61) - 30
    return Ball(x, y, vx, vy)

def main():
    w = 4000
    h = 3000
    balls = [launch(w, h) for i in range(100)]
    hits = 0
    replaced = 0
    for t in range(48000):
        for i in range(len(balls)): hits += balls[i].step(w, h)
        if t % 100 == 99:
            fastest = 0
            for i in range(1, len(balls)):
                if balls[i].speed() > balls[fastest].speed(): fastest = i
            balls[fastest].brake()
            k = rand(len(balls))
            hits += balls[k].bounces % 10
            balls[k] = launch(w, h)
            replaced += 1
    sx = sy = bounces = 0
    for b in balls:
        sx += b.x
        sy += b.y
        bounces += b.bounces
    print("%d %d %d %d %d" % (hits, replaced, sx, sy, bounces))

main()
