import math

class Body:
    __slots__ = ("x", "y", "vx", "vy", "mass", "hits")
    def __init__(self, x, y, m):
        self.x = x; self.y = y; self.vx = 0.0; self.vy = 0.0; self.mass = m; self.hits = 0

seed = 9
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def spawn():
    x = rand(2000) / 10.0 - 100.0
    y = rand(2000) / 10.0 - 100.0
    return Body(x, y, 1.0 + rand(100) / 25.0)

def energy(bodies):
    e = 0.0
    for b in bodies: e += 0.5 * b.mass * (b.vx * b.vx + b.vy * b.vy)
    return e

def main():
    n = 70
    bodies = [spawn() for i in range(n)]
    dt = 0.01
    respawned = 0
    for step in range(1500):
        for i in range(n):
            b = bodies[i]
            for j in range(i + 1, n):
                c = bodies[j]
                dx = b.x - c.x
                dy = b.y - c.y
                d2 = dx * dx + dy * dy + 0.5
                mag = 50.0 / (d2 * math.sqrt(d2))
                b.vx = b.vx - dx * c.mass * mag
                b.vy = b.vy - dy * c.mass * mag
                c.vx += dx * b.mass * mag
                c.vy += dy * b.mass * mag
        for i in range(n):
            b = bodies[i]
            b.x += b.vx * dt
            b.y = b.y + b.vy * dt
            b.vx *= 0.999
            b.vy = b.vy * 0.999
            if b.x < -100.0 or b.x > 100.0 or b.y < -100.0 or b.y > 100.0:
                b.hits += 1
                bodies[i] = spawn()
                respawned += 1
    cx = cy = m = 0.0
    for b in bodies:
        cx += b.x * b.mass
        cy += b.y * b.mass
        m += b.mass
    print("%.6f %.6f %.6f %d" % (energy(bodies), cx / m, cy / m, respawned))

main()
