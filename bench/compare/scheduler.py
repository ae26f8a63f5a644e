class Task:
    __slots__ = ("id", "priority", "work", "arrival", "wake_at", "runs")
    def __init__(self, i, p, w, at):
        self.id = i; self.priority = p; self.work = w; self.arrival = at; self.wake_at = 0; self.runs = 0

class TaskQueue:
    def __init__(self): self.items = []; self.head = 0
    def push(self, t): self.items.append(t)
    def pop(self):
        t = self.items[self.head]
        self.head += 1
        if self.head >= 256 and self.head * 2 >= len(self.items):
            del self.items[:self.head]
            self.head = 0
        return t
    def size(self): return len(self.items) - self.head

seed = 23
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

class Scheduler:
    def __init__(self):
        self.queues = [TaskQueue() for i in range(3)]
        self.sleeping = []
        self.clock = 0; self.next_id = 0; self.completed = 0; self.spawned = 0
        self.turnaround = 0; self.longest = 0; self.switches = 0
    def submit(self, priority, work):
        self.queues[priority].push(Task(self.next_id, priority, work, self.clock))
        self.next_id += 1
    def wake(self):
        i = 0
        sleeping = self.sleeping
        while i < len(sleeping):
            t = sleeping[i]
            if t.wake_at <= self.clock:
                self.queues[t.priority].push(t)
                del sleeping[i]
            else:
                i += 1
    def pending(self):
        q = self.queues
        return q[0].size() + q[1].size() + q[2].size() + len(self.sleeping)
    def step(self):
        p = 0
        while p < 3 and self.queues[p].size() == 0: p += 1
        if p == 3:
            self.clock += 1
            return
        t = self.queues[p].pop()
        self.switches += 1
        t.runs += 1
        quantum = 2 << p
        run = t.work if t.work < quantum else quantum
        t.work -= run
        self.clock += run
        if t.work == 0:
            self.completed += 1
            took = self.clock - t.arrival
            self.turnaround = (self.turnaround + took) % 1000000007
            if took > self.longest: self.longest = took
            if t.id % 5 == 0:
                self.submit((t.priority + 1) % 3, 1 + t.runs * 3)
                self.spawned += 1
        elif rand(4) == 0:
            t.wake_at = self.clock + 3 + rand(20)
            self.sleeping.append(t)
        else:
            if t.priority < 2: t.priority += 1
            self.queues[t.priority].push(t)

def main():
    report = 0
    for rnd in range(4):
        s = Scheduler()
        while s.next_id < 30000:
            if rand(100) < 25:
                p = rand(3)
                s.submit(p, 1 + rand(40))
            s.wake()
            s.step()
        while s.pending() > 0:
            s.wake()
            s.step()
        report = (report * 7 + s.turnaround + s.longest + s.switches) % 1000003
        print("%d %d %d %d %d %d" % (s.clock, s.completed, s.spawned, s.longest, s.switches, s.turnaround))
    print(report)

main()
