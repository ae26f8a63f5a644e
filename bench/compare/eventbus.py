class Event:
    __slots__ = ("topic", "value", "hops")
    def __init__(self, t, v, h):
        self.topic = t; self.value = v; self.hops = h

class Listener:
    __slots__ = ("id", "active", "seen")
    def __init__(self, i):
        self.id = i; self.active = True; self.seen = 0
    def on_event(self, e, bus): pass
    def score(self): return self.seen

class Counter(Listener):
    __slots__ = ()
    def on_event(self, e, bus):
        self.seen += 1

class Summer(Listener):
    __slots__ = ("total",)
    def __init__(self, i):
        super().__init__(i)
        self.total = 0
    def on_event(self, e, bus):
        self.seen += 1
        self.total = (self.total + e.value * self.seen) % 1000003
    def score(self): return self.total

class Window(Listener):
    __slots__ = ("values", "pos", "peak")
    def __init__(self, i):
        super().__init__(i)
        self.values = [0] * 8
        self.pos = 0
        self.peak = 0
    def on_event(self, e, bus):
        self.seen += 1
        self.values[self.pos] = e.value
        self.pos = (self.pos + 1) % 8
        s = sum(self.values)
        if s > self.peak:
            self.peak = s
    def score(self): return self.peak

class Relay(Listener):
    __slots__ = ("target", "divisor")
    def __init__(self, i, t, d):
        super().__init__(i)
        self.target = t
        self.divisor = d
    def on_event(self, e, bus):
        self.seen += 1
        if e.hops < 2 and e.value % self.divisor == 0:
            bus.post(Event(self.target, (e.value * 3 + self.id) % 1000, e.hops + 1))

class OneShot(Listener):
    __slots__ = ("limit", "last")
    def __init__(self, i, n):
        super().__init__(i)
        self.limit = n
        self.last = 0
    def on_event(self, e, bus):
        self.seen += 1
        self.last = e.value
        if self.seen >= self.limit:
            self.active = False
    def score(self): return self.last

class Channel:
    __slots__ = ("topic", "listeners", "delivered")
    def __init__(self, t):
        self.topic = t; self.listeners = []; self.delivered = 0
    def dispatch(self, e, bus):
        gone = 0
        for l in self.listeners:
            if l.active:
                l.on_event(e, bus)
                self.delivered += 1
            if not l.active:
                gone += 1
        if gone:
            self.listeners = [l for l in self.listeners if l.active]

class Bus:
    def __init__(self):
        self.channels = {}
        self.queue = []
        self.posted = 0
        self.unheard = 0
    def subscribe(self, topic, l):
        c = self.channels.get(topic)
        if c is None:
            c = Channel(topic)
            self.channels[topic] = c
        c.listeners.append(l)
    def post(self, e):
        self.queue.append(e)
        self.posted += 1
    def run(self):
        queue = self.queue
        head = 0
        while head < len(queue):
            e = queue[head]
            c = self.channels.get(e.topic)
            if c is None or not c.listeners:
                self.unheard += 1
            else:
                c.dispatch(e, self)
            head += 1
        self.queue = []

seed = 5
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

topics = []
everyone = []
def make_listener(i):
    kind = rand(20)
    if kind < 6: return Counter(i)
    if kind < 10: return Summer(i)
    if kind < 14: return Window(i)
    if kind < 17: return OneShot(i, 5 + rand(200))
    target = topics[rand(len(topics))]
    return Relay(i, target, 3 + rand(5))

def join(bus):
    l = make_listener(len(everyone))
    everyone.append(l)
    bus.subscribe(topics[rand(len(topics) - 1)], l)

def main():
    topics.extend("input.key input.mouse input.pad net.packet net.error net.close timer.fast timer.slow audio.end log.info log.warn log.error ui.click ui.hover".split())
    topics.append("debug.trace")
    bus = Bus()
    for i in range(300):
        join(bus)
    for tick in range(3000):
        for k in range(30):
            topic = topics[rand(len(topics))]
            bus.post(Event(topic, rand(1000), 0))
        bus.run()
        if tick % 10 == 9:
            join(bus)
    delivered = subscribed = spread = 0
    for t in topics:
        c = bus.channels.get(t)
        if c is not None:
            delivered += c.delivered
            subscribed += len(c.listeners)
            spread = (spread * 31 + c.delivered) % 1000003
    scores = active = 0
    for l in everyone:
        scores = (scores * 7 + l.score()) % 1000003
        if l.active:
            active += 1
    print("%d %d %d %d" % (bus.posted, bus.unheard, delivered, spread))
    print("%d %d %d %d" % (len(everyone), subscribed, active, scores))

main()
