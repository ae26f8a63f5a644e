class Requirement:
    __slots__ = ("name", "least")
    def __init__(self, n, v):
        self.name = n; self.least = v

class Package:
    __slots__ = ("id", "name", "version", "size", "needs", "users", "visiting", "done", "stale")
    def __init__(self, i, n, s):
        self.id = i; self.name = n; self.version = 1; self.size = s
        self.needs = []; self.users = []
        self.visiting = 0; self.done = 0; self.stale = False
    def need(self, n, v):
        self.needs.append(Requirement(n, v))

class Registry:
    def __init__(self):
        self.by_name = {}
        self.all = []
        self.missing = 0
    def add(self, p):
        self.by_name[p.name] = p
        self.all.append(p)
    def find(self, name):
        return self.by_name.get(name)
    def link(self):
        for p in self.all:
            for r in p.needs:
                q = self.find(r.name)
                if q is None:
                    self.missing += 1
                else:
                    q.users.append(p.id)

class Plan:
    __slots__ = ("order", "cycles", "missing", "outdated", "bytes")
    def __init__(self):
        self.order = []; self.cycles = 0; self.missing = 0; self.outdated = 0; self.bytes = 0

class Resolver:
    def __init__(self, r):
        self.registry = r
        self.stamp = 0
    def resolve(self, wanted):
        self.stamp += 1
        plan = Plan()
        for p in wanted:
            self.visit(p, plan)
        return plan
    def visit(self, p, plan):
        stamp = self.stamp
        if p.done == stamp:
            return
        if p.visiting == stamp:
            plan.cycles += 1
            return
        p.visiting = stamp
        for r in p.needs:
            q = self.registry.find(r.name)
            if q is None:
                plan.missing += 1
            else:
                if q.version < r.least:
                    plan.outdated += 1
                self.visit(q, plan)
        p.done = stamp
        plan.order.append(p)
        plan.bytes += p.size

def upgrade(reg, p):
    p.version += 1
    queue = [p]
    marked = 0
    head = 0
    while head < len(queue):
        q = queue[head]
        for i in q.users:
            u = reg.all[i]
            if not u.stale:
                u.stale = True
                marked += 1
                queue.append(u)
        head += 1
    return marked

seed = 71
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def name_of(layer, i):
    return "lib" + str(layer) + "-" + str(i)

def main():
    layers = 8
    width = 250
    reg = Registry()
    for layer in range(layers):
        for i in range(width):
            reg.add(Package(layer * width + i, name_of(layer, i), 10 + rand(500)))
    for layer in range(1, layers):
        for i in range(width):
            p = reg.all[layer * width + i]
            count = 2 + rand(4)
            for k in range(count):
                below = rand(layer)
                which = rand(width)
                p.need(name_of(below, which), 1 + rand(3))
            odd = rand(50)
            if odd == 0:
                p.need("ghost" + str(i), 1)
            elif odd == 1 and layer + 1 < layers:
                q = reg.all[(layer + 1) * width + rand(width)]
                p.need(q.name, 1)
                q.need(p.name, 1)
    reg.link()
    resolver = Resolver(reg)
    planned = cycles = missing = outdated = staled = trace = total = 0
    for rnd in range(6000):
        wanted = []
        count = 1 + rand(4)
        for k in range(count):
            layer = layers - 1 - rand(3)
            wanted.append(reg.all[layer * width + rand(width)])
        plan = resolver.resolve(wanted)
        order = plan.order
        planned += len(order)
        cycles += plan.cycles
        missing += plan.missing
        outdated += plan.outdated
        total += plan.bytes
        for i in range(0, len(order), 7):
            trace = (trace * 31 + order[i].id) % 1000003
        if rnd % 5 == 4:
            staled += upgrade(reg, reg.all[rand(width * 3)])
            if rnd % 50 == 49:
                for p in reg.all:
                    p.stale = False
    versions = sum(p.version for p in reg.all)
    print("%d %d %d %d" % (len(reg.all), reg.missing, versions, staled))
    print("%d %d %d %d %d %d" % (planned, cycles, missing, outdated, total, trace))

main()
