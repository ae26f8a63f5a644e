class Component:
    __slots__ = ("done",)
    def update(self, e, w): pass

class Position(Component):
    __slots__ = ("x", "y")
    def __init__(self, px, py):
        self.x = px; self.y = py; self.done = False

class Health(Component):
    __slots__ = ("hp", "max", "regen")
    def __init__(self, m, r):
        self.hp = m; self.max = m; self.regen = r; self.done = False
    def update(self, e, w):
        if self.hp < self.max:
            self.hp += self.regen
            if self.hp > self.max:
                self.hp = self.max

class Entity:
    __slots__ = ("id", "team", "alive", "kills", "pos", "health", "parts")
    def __init__(self, i, t, p, h):
        self.id = i; self.team = t; self.alive = True; self.kills = 0
        self.pos = p; self.health = h; self.parts = []
        self.add(p)
        self.add(h)
    def add(self, c):
        self.parts.append(c)
    def hurt(self, d, w):
        h = self.health
        h.hp -= d
        if h.hp <= 0 and self.alive:
            self.alive = False
            w.died()
            return True
        return False
    def drop_spent(self):
        self.parts = [c for c in self.parts if not c.done]

class Velocity(Component):
    __slots__ = ("dx", "dy")
    def __init__(self, vx, vy):
        self.dx = vx; self.dy = vy; self.done = False
    def update(self, e, w):
        p = e.pos
        p.x += self.dx
        p.y += self.dy
        last = w.edge()
        if p.x < 0:
            p.x = -p.x; self.dx = -self.dx
        if p.x > last:
            p.x = 2 * last - p.x; self.dx = -self.dx
        if p.y < 0:
            p.y = -p.y; self.dy = -self.dy
        if p.y > last:
            p.y = 2 * last - p.y; self.dy = -self.dy

class Poison(Component):
    __slots__ = ("dose", "left")
    def __init__(self, d, n):
        self.dose = d; self.left = n; self.done = False
    def update(self, e, w):
        e.hurt(self.dose, w)
        self.left -= 1
        if self.left == 0:
            self.done = True

class Weapon(Component):
    __slots__ = ("damage", "range", "reload", "cooldown")
    def __init__(self, d, r, l):
        self.damage = d; self.range = r; self.reload = l; self.cooldown = 0; self.done = False
    def update(self, e, w):
        if self.cooldown > 0:
            self.cooldown -= 1
            return
        t = w.nearest(e, self.range)
        if t is None:
            return
        w.fired()
        self.cooldown = self.reload
        self.hit(e, t, w)
    def hit(self, e, t, w):
        if t.hurt(self.damage, w):
            e.kills += 1

class Venom(Weapon):
    __slots__ = ()
    def hit(self, e, t, w):
        if t.hurt(self.damage, w):
            e.kills += 1
            return
        for c in t.parts:
            if not c.done and isinstance(c, Poison):
                return
        t.add(Poison(2, 6))
        w.poisoned()

class Cell:
    __slots__ = ("members",)
    def __init__(self):
        self.members = []

seed = 29
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

class World:
    def __init__(self, s, c):
        self.size = s
        self.cell_size = c
        self.cols = s // c
        self.grid = [Cell() for _ in range(self.cols * self.cols)]
        self.entities = []
        self.next_id = 0
        self.shots = 0
        self.deaths = 0
        self.poisonings = 0
    def edge(self): return self.size - 1
    def fired(self): self.shots += 1
    def died(self): self.deaths += 1
    def poisoned(self): self.poisonings += 1
    def spawn(self):
        team = rand(4)
        x = rand(self.size)
        y = rand(self.size)
        hp = 40 + rand(60)
        e = Entity(self.next_id, team, Position(x, y), Health(hp, 1 + rand(3)))
        self.next_id += 1
        dx = rand(9) - 4
        e.add(Velocity(dx, rand(9) - 4))
        kind = rand(10)
        if kind < 7:
            damage = rand(10)
            rng = rand(24)
            reload = rand(5)
            if kind < 5:
                e.add(Weapon(8 + damage, 8 + rng, 3 + reload))
            else:
                e.add(Venom(4 + damage // 2, 6 + rng // 2, 4 + reload))
        self.entities.append(e)
    def rebuild_grid(self):
        for c in self.grid:
            c.members.clear()
        cs = self.cell_size
        cols = self.cols
        grid = self.grid
        for e in self.entities:
            grid[(e.pos.y // cs) * cols + e.pos.x // cs].members.append(e)
    def nearest(self, e, rng):
        best = None
        best_dist = rng + 1
        cs = self.cell_size
        cols = self.cols
        cx = e.pos.x // cs
        cy = e.pos.y // cs
        for y in range(cy - 1, cy + 2):
            if y < 0 or y >= cols:
                continue
            for x in range(cx - 1, cx + 2):
                if x < 0 or x >= cols:
                    continue
                for o in self.grid[y * cols + x].members:
                    if not o.alive or o.team == e.team:
                        continue
                    dx = abs(o.pos.x - e.pos.x)
                    dy = abs(o.pos.y - e.pos.y)
                    if dx + dy < best_dist:
                        best_dist = dx + dy
                        best = o
        return best
    def update_all(self):
        for e in self.entities:
            parts = e.parts
            j = 0
            while j < len(parts):
                if not e.alive:
                    break
                parts[j].update(e, self)
                j += 1
    def sweep(self):
        kept = []
        for e in self.entities:
            if e.alive:
                e.drop_spent()
                kept.append(e)
        self.entities = kept
    def frame(self, population):
        self.rebuild_grid()
        self.update_all()
        self.sweep()
        while len(self.entities) < population:
            self.spawn()

def main():
    w = World(640, 32)
    population = 1200
    while len(w.entities) < population:
        w.spawn()
    trace = 0
    for f in range(400):
        w.frame(population)
        if f % 50 == 49:
            trace = (trace * 31 + w.deaths + w.entities[0].pos.x) % 1000003
    check = 0
    parts = 0
    top = w.entities[0]
    for e in w.entities:
        check = (check * 31 + e.pos.x * 7 + e.pos.y * 3 + e.health.hp) % 1000003
        parts += len(e.parts)
        if e.kills > top.kills:
            top = e
    print("%d %d %d %d %d" % (w.next_id, w.shots, w.deaths, w.poisonings, parts))
    print("%d %d %d %d" % (top.id, top.kills, check, trace))

main()
