class Item:
    def __init__(self, i, q, c):
        self.id = i; self.qty = q; self.cost = c; self.age = 0
    def price(self): return self.cost + self.cost // 4
    def tick(self): self.age += 1
    def expired(self): return self.age >= 30
    def kind(self): return 0
    def stock_value(self): return self.qty * self.price()

class Perishable(Item):
    def __init__(self, i, q, c, l):
        super().__init__(i, q, c)
        self.life = l
    def price(self):
        p = super().price()
        if self.age * 2 > self.life: return p // 2
        return p
    def expired(self): return self.age >= self.life
    def kind(self): return 1

class Produce(Perishable):
    def __init__(self, i, q, c, l):
        super().__init__(i, q, c, l)
        self.bruises = 0
    def price(self):
        p = super().price() - self.bruises
        if p < 1: return 1
        return p
    def tick(self):
        super().tick()
        if self.age % 3 == 0: self.bruises += 1
    def kind(self): return 2

class Tool(Item):
    def __init__(self, i, q, c):
        super().__init__(i, q, c)
        self.wear = 0
    def price(self): return self.cost * 2 - self.wear
    def tick(self):
        super().tick()
        if self.age % 10 == 0 and self.wear < self.cost: self.wear += 1
    def kind(self): return 3

class PowerTool(Tool):
    def __init__(self, i, q, c):
        super().__init__(i, q, c)
        self.charge = 100
    def price(self): return super().price() + self.charge // 4
    def tick(self):
        super().tick()
        if self.charge > 0: self.charge -= 1
    def kind(self): return 4

seed = 71
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

class Warehouse:
    def __init__(self):
        self.items = []
        self.next_id = 0; self.revenue = 0; self.sold = 0; self.wasted = 0; self.short_orders = 0
    def make(self, kind):
        self.next_id += 1
        q = 5 + rand(40)
        c = 2 + rand(60)
        if kind == 0: return Item(self.next_id, q, c)
        if kind == 1: return Perishable(self.next_id, q, c, 5 + rand(20))
        if kind == 2: return Produce(self.next_id, q, c, 3 + rand(10))
        if kind == 3: return Tool(self.next_id, q, c)
        return PowerTool(self.next_id, q, c)
    def restock(self, count):
        for i in range(count): self.items.append(self.make(rand(5)))
    def order(self, want):
        if len(self.items) == 0: return
        it = self.items[rand(len(self.items))]
        take = want
        if take > it.qty:
            take = it.qty
            self.short_orders += 1
        it.qty -= take
        self.sold += take
        self.revenue = (self.revenue + take * it.price()) % 1000000007
    def end_of_day(self):
        for it in self.items: it.tick()
        kept = 0
        items = self.items
        for it in items:
            if it.expired(): self.wasted += it.qty
            elif it.qty > 0:
                items[kept] = it
                kept += 1
        del items[kept:]
    def value(self):
        v = 0
        for it in self.items: v = (v + it.stock_value()) % 1000000007
        return v
    def count(self, kind):
        n = 0
        for it in self.items:
            if it.kind() == kind: n += 1
        return n

w = Warehouse()
w.restock(1000)
for day in range(1, 121):
    w.restock(300 + rand(100))
    for k in range(1000): w.order(1 + rand(8))
    w.end_of_day()
    if day % 20 == 0:
        print("day %d: %d items (%d %d %d %d %d) value %d" % (day, len(w.items), w.count(0), w.count(1),
              w.count(2), w.count(3), w.count(4), w.value()))
print("%d %d %d %d %d" % (w.next_id, w.sold, w.wasted, w.short_orders, w.revenue))
