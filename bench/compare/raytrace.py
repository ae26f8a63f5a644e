import math

class Vec3:
    __slots__ = ("x", "y", "z")
    def __init__(self, a, b, c):
        self.x = a; self.y = b; self.z = c
    def add(self, o): return Vec3(self.x + o.x, self.y + o.y, self.z + o.z)
    def sub(self, o): return Vec3(self.x - o.x, self.y - o.y, self.z - o.z)
    def scale(self, k): return Vec3(self.x * k, self.y * k, self.z * k)
    def mul(self, o): return Vec3(self.x * o.x, self.y * o.y, self.z * o.z)
    def dot(self, o): return self.x * o.x + self.y * o.y + self.z * o.z
    def length(self): return math.sqrt(self.x * self.x + self.y * self.y + self.z * self.z)
    def normalized(self): return self.scale(1.0 / self.length())

class Sphere:
    __slots__ = ("center", "radius", "color", "mirror")
    def __init__(self, c, r, col, m):
        self.center = c; self.radius = r; self.color = col; self.mirror = m
    def hit(self, origin, dir):
        oc = origin.sub(self.center)
        b = oc.dot(dir)
        c = oc.dot(oc) - self.radius * self.radius
        disc = b * b - c
        if disc < 0.0: return -1.0
        s = math.sqrt(disc)
        t = -b - s
        if t > 0.0001: return t
        t = -b + s
        if t > 0.0001: return t
        return -1.0

class Scene:
    def __init__(self):
        self.spheres = []
        self.light = None
        self.sky = None
        self.rays = 0
    def trace(self, origin, dir, depth):
        self.rays += 1
        best = None
        nearest = 1.0e30
        for s in self.spheres:
            t = s.hit(origin, dir)
            if t > 0.0 and t < nearest:
                nearest = t
                best = s
        if best is None: return self.sky.scale(0.5 + 0.5 * dir.y)
        p = origin.add(dir.scale(nearest))
        n = p.sub(best.center).scale(1.0 / best.radius)
        to_light = self.light.sub(p)
        dist = to_light.length()
        l = to_light.scale(1.0 / dist)
        diffuse = n.dot(l)
        if diffuse < 0.0: diffuse = 0.0
        if diffuse > 0.0:
            for s in self.spheres:
                t = s.hit(p, l)
                if t > 0.0 and t < dist:
                    diffuse = 0.0
                    break
        col = best.color.scale(0.1 + 0.9 * diffuse)
        if depth < 2 and best.mirror > 0.0:
            r = dir.sub(n.scale(2.0 * dir.dot(n)))
            bounce = self.trace(p, r, depth + 1)
            col = col.scale(1.0 - best.mirror).add(bounce.mul(best.color).scale(best.mirror))
        return col

def channel(c):
    if c <= 0.0: return 0
    if c >= 1.0: return 255
    return int(c * 255.0)

scene = Scene()
scene.light = Vec3(-4.0, 6.0, -3.0)
scene.sky = Vec3(0.55, 0.7, 0.95)
scene.spheres.append(Sphere(Vec3(0.0, -1001.0, 6.0), 1000.0, Vec3(0.8, 0.8, 0.7), 0.0))
scene.spheres.append(Sphere(Vec3(0.0, 0.0, 6.0), 1.0, Vec3(0.9, 0.2, 0.2), 0.35))
scene.spheres.append(Sphere(Vec3(-2.2, -0.3, 7.0), 0.7, Vec3(0.2, 0.9, 0.3), 0.0))
scene.spheres.append(Sphere(Vec3(2.0, 0.2, 5.5), 0.8, Vec3(0.3, 0.4, 0.95), 0.6))
scene.spheres.append(Sphere(Vec3(0.7, -0.6, 4.2), 0.4, Vec3(0.95, 0.85, 0.2), 0.2))
width, height = 240, 180
eye = Vec3(0.0, 0.4, 0.0)
total = 0
light = 0.0
for y in range(height):
    for x in range(width):
        ray = Vec3((x - width // 2) / height, (height // 2 - y) / height, 1.0)
        dir = ray.normalized()
        c = scene.trace(eye, dir, 0)
        r, g, b = channel(c.x), channel(c.y), channel(c.z)
        total = (total * 31 + r * 65536 + g * 256 + b) % 1000003
        light += c.x + c.y + c.z
print("%d %d %.6f" % (scene.rays, total, light / (width * height * 3)))
