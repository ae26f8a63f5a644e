P = 10007

class Machine:
    def __init__(self):
        self.stack = [0] * 64
        self.vars = [0] * 8
        self.sp = 0; self.pc = 0; self.steps = 0
    def push(self, v):
        self.stack[self.sp] = v
        self.sp += 1
    def pop(self):
        self.sp -= 1
        return self.stack[self.sp]

class Instr:
    def exec(self, m): pass

class Push(Instr):
    def __init__(self, v): self.value = v
    def exec(self, m): m.push(self.value)
class Load(Instr):
    def __init__(self, s): self.slot = s
    def exec(self, m): m.push(m.vars[self.slot])
class Store(Instr):
    def __init__(self, s): self.slot = s
    def exec(self, m): m.vars[self.slot] = m.pop()
class Binary(Instr):
    def apply(self, a, b): return 0
    def exec(self, m):
        b = m.pop(); a = m.pop()
        m.push(self.apply(a, b))
class Add(Binary):
    def apply(self, a, b): return (a + b) % P
class Sub(Binary):
    def apply(self, a, b): return (a - b + P) % P
class Mul(Binary):
    def apply(self, a, b): return a * b % P
class Div(Binary):
    def apply(self, a, b): return 0 if b == 0 else a // b
class Mod(Binary):
    def apply(self, a, b): return 0 if b == 0 else a % b
class Less(Binary):
    def apply(self, a, b): return 1 if a < b else 0
class Dup(Instr):
    def exec(self, m):
        a = m.pop()
        m.push(a)
        m.push(a)
class Jump(Instr):
    def __init__(self, t): self.target = t
    def exec(self, m): m.pc = self.target
class JumpIfZero(Jump):
    def exec(self, m):
        if m.pop() == 0:
            m.pc = self.target

class Program:
    def __init__(self): self.code = []
    def here(self): return len(self.code)
    def emit(self, i): self.code.append(i)
    def run(self, m, a, b):
        m.vars[0] = a
        m.vars[1] = b
        m.sp = 0
        m.pc = 0
        code = self.code
        while m.pc < len(code):
            i = code[m.pc]
            m.pc += 1
            i.exec(m)
            m.steps += 1
        return m.pop()
    def push(self, v): self.emit(Push(v))
    def load(self, s): self.emit(Load(s))
    def store(self, s): self.emit(Store(s))
    def jump(self, target):
        j = Jump(target)
        self.emit(j)
        return j
    def jump_if_zero(self):
        j = JumpIfZero(-1)
        self.emit(j)
        return j
    def count_from_zero(self, slot):
        self.push(0)
        self.store(slot)
        return self.here()
    def while_below(self, a, b):
        self.load(a)
        self.load(b)
        self.emit(Less())
        return self.jump_if_zero()
    def end_loop(self, top, exit):
        self.jump(top)
        exit.target = self.here()
    def increment(self, slot):
        self.load(slot)
        self.push(1)
        self.emit(Add())
        self.store(slot)

def sum_of_squares():
    a = Program()
    top = a.count_from_zero(2)
    out = a.while_below(2, 0)
    a.load(1); a.load(2); a.emit(Dup()); a.emit(Mul()); a.emit(Add()); a.store(1)
    a.increment(2)
    a.end_loop(top, out)
    a.load(1)
    return a

def euclid():
    a = Program()
    top = a.count_from_zero(3)
    a.load(1)
    out = a.jump_if_zero()
    a.load(0); a.load(1); a.emit(Mod()); a.store(2)
    a.load(1); a.store(0)
    a.load(2); a.store(1)
    a.increment(3)
    a.end_loop(top, out)
    a.load(0); a.load(3); a.emit(Mul())
    return a

def digit_walk():
    a = Program()
    top = a.count_from_zero(2)
    out = a.while_below(2, 1)
    digits = a.count_from_zero(3)
    a.load(0)
    done = a.jump_if_zero()
    a.load(3); a.load(0); a.push(10); a.emit(Mod()); a.emit(Add()); a.store(3)
    a.load(0); a.push(10); a.emit(Div()); a.store(0)
    a.end_loop(digits, done)
    a.load(3); a.push(7); a.emit(Mul()); a.load(2); a.emit(Add()); a.push(1); a.emit(Sub()); a.store(0)
    a.increment(2)
    a.end_loop(top, out)
    a.load(0)
    return a

def main():
    m = Machine()
    squares, gcd, walk = sum_of_squares(), euclid(), digit_walk()
    check = 0
    for rnd in range(3):
        s = 0
        for n in range(300):
            s = (s + squares.run(m, n, rnd)) % P
        g = 0
        for x in range(1, 90):
            for y in range(1, 90):
                g = (g + gcd.run(m, x * 97 % P, y * 89 % P)) % P
        w = 0
        for x in range(400):
            w = (w + walk.run(m, x * 13 + rnd, 20)) % P
        print("%d %d %d %d" % (rnd, s, g, w))
        check = (check * 31 + s + g + w) % 1000003
    print("%d %d" % (check, m.steps))

main()
