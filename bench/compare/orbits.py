import math

class Body:
    __slots__ = ("x", "y", "z", "vx", "vy", "vz", "mass")
    def __init__(self, x, y, z, m):
        self.x = x; self.y = y; self.z = z
        self.vx = 0.0; self.vy = 0.0; self.vz = 0.0
        self.mass = m
    def pull(self, o, dt):
        dx = self.x - o.x
        dy = self.y - o.y
        dz = self.z - o.z
        d2 = dx * dx + dy * dy + dz * dz + 0.01
        mag = dt / (d2 * math.sqrt(d2))
        self.vx = self.vx - dx * o.mass * mag
        self.vy -= dy * o.mass * mag
        self.vz = self.vz - dz * o.mass * mag
        m = self.mass * mag
        o.vx = o.vx + dx * m
        o.vy += dy * m
        o.vz += dz * m
    def drift(self, dt):
        self.x += dt * self.vx
        self.y = self.y + dt * self.vy
        self.z += dt * self.vz
    def kinetic(self):
        return 0.5 * self.mass * (self.vx * self.vx + self.vy * self.vy + self.vz * self.vz)

seed = 11
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def energy(bodies):
    e = 0.0
    for i in range(len(bodies)):
        b = bodies[i]
        e += b.kinetic()
        for j in range(i + 1, len(bodies)):
            c = bodies[j]
            dx = b.x - c.x
            dy = b.y - c.y
            dz = b.z - c.z
            e -= b.mass * c.mass / math.sqrt(dx * dx + dy * dy + dz * dz + 0.01)
    return e

def main():
    sun = Body(0.0, 0.0, 0.0, 40.0)
    bodies = [sun]
    for i in range(1, 6):
        r = 2.0 * i + rand(100) / 100.0
        y = rand(100) / 100.0 - 0.5
        z = rand(100) / 1000.0
        p = Body(r, y, z, 0.001 * (1 + rand(10)))
        p.vy = math.sqrt(sun.mass / r)
        p.vz = rand(100) / 10000.0
        bodies.append(p)
    px = py = pz = 0.0
    for b in bodies:
        px += b.vx * b.mass
        py = py + b.vy * b.mass
        pz += b.vz * b.mass
    sun.vx -= px / sun.mass
    sun.vy = sun.vy - py / sun.mass
    sun.vz -= pz / sun.mass
    print("%.9f" % energy(bodies))
    dt = 0.001
    n = len(bodies)
    for step in range(100000):
        for i in range(n):
            b = bodies[i]
            for j in range(i + 1, n): b.pull(bodies[j], dt)
        for i in range(n): bodies[i].drift(dt)
        if step % 10000 == 9999:
            for b in bodies:
                b.vx *= 0.99999
                b.vy = b.vy * 0.99999
                b.vz *= 0.99999
    print("%.9f" % energy(bodies))
    cx = cy = cz = 0.0
    for b in bodies:
        cx += b.x * b.mass
        cy += b.y * b.mass
        cz += b.z * b.mass
    print("%.9f %.9f %.9f" % (cx, cy, cz))
    print("%.9f %.9f %.9f" % (bodies[1].x, bodies[3].y, bodies[5].vz))

main()
