class Customer:
    __slots__ = ("id", "arrival", "need")
    def __init__(self, i, at, n):
        self.id = i; self.arrival = at; self.need = n

class Server:
    __slots__ = ("id", "busy", "served", "current")
    def __init__(self, i):
        self.id = i; self.busy = 0; self.served = 0; self.current = None

class Event:
    __slots__ = ("time", "seq")
    def fire(self, d): pass
    def before(self, o):
        return self.time < o.time or (self.time == o.time and self.seq < o.seq)

class Arrival(Event):
    __slots__ = ("who",)
    def __init__(self, t, c):
        self.time = t; self.seq = 0; self.who = c
    def fire(self, d): d.arrive(self.who)

class Departure(Event):
    __slots__ = ("server",)
    def __init__(self, t, s):
        self.time = t; self.seq = 0; self.server = s
    def fire(self, d): d.depart(self.server)

class EventHeap:
    def __init__(self): self.items = []
    def push(self, e):
        items = self.items
        items.append(e)
        i = len(items) - 1
        while i > 0:
            p = (i - 1) // 2
            if not items[i].before(items[p]):
                break
            items[i], items[p] = items[p], items[i]
            i = p
    def pop(self):
        items = self.items
        top = items[0]
        n = len(items) - 1
        items[0] = items[n]
        items.pop()
        i = 0
        while 2 * i + 1 < n:
            m = 2 * i + 1
            if m + 1 < n and items[m + 1].before(items[m]):
                m += 1
            if not items[m].before(items[i]):
                break
            items[i], items[m] = items[m], items[i]
            i = m
        return top
    def size(self): return len(self.items)

seed = 17
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

class Desk:
    def __init__(self, count, customers):
        self.events = EventHeap()
        self.servers = []
        self.idle = []
        for i in range(count):
            s = Server(i)
            self.servers.append(s)
            self.idle.append(s)
        self.line = []; self.line_head = 0
        self.now = 0; self.seq = 0; self.created = 0; self.total = customers
        self.done = 0; self.waited = 0; self.longest = 0; self.longest_line = 0
    def schedule(self, e):
        e.seq = self.seq
        self.seq += 1
        self.events.push(e)
    def next_arrival(self):
        if self.created == self.total:
            return
        gap = rand(10)
        need = 5 + rand(40)
        self.schedule(Arrival(self.now + gap, Customer(self.created, self.now, need)))
        self.created += 1
    def start(self, s, c):
        w = self.now - c.arrival
        self.waited = (self.waited + w) % 1000003
        if w > self.longest:
            self.longest = w
        s.current = c
        s.busy += c.need
        self.schedule(Departure(self.now + c.need, s))
    def arrive(self, c):
        c.arrival = self.now
        if self.idle:
            s = self.idle.pop()
            self.start(s, c)
        else:
            self.line.append(c)
            waiting = len(self.line) - self.line_head
            if waiting > self.longest_line:
                self.longest_line = waiting
        self.next_arrival()
    def depart(self, s):
        s.served += 1
        self.done += 1
        s.current = None
        if self.line_head < len(self.line):
            c = self.line[self.line_head]
            self.line_head += 1
            if self.line_head >= 256 and self.line_head * 2 >= len(self.line):
                del self.line[:self.line_head]
                self.line_head = 0
            self.start(s, c)
        else:
            self.idle.append(s)
    def run(self):
        self.next_arrival()
        events = self.events
        while events.size() > 0:
            e = events.pop()
            self.now = e.time
            e.fire(self)

def main():
    report = 0
    for count in range(4, 8):
        d = Desk(count, 40000)
        d.run()
        spread = 0
        for i, s in enumerate(d.servers):
            spread = (spread + s.served * (i + 1) + s.busy % 1000) % 1000003
        print("%d %d %d %d %d %d %d" % (count, d.now, d.done, d.waited, d.longest, d.longest_line, spread))
        report = (report * 31 + d.waited + spread) % 1000003
    print(report)

main()
