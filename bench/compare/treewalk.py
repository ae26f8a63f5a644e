class Env:
    __slots__ = ("vars", "parent")
    def __init__(self, p):
        self.vars = {}
        self.parent = p
    def get(self, name):
        e = self
        while e is not None:
            if name in e.vars: return e.vars[name]
            e = e.parent
        return 0
    def set(self, name, v):
        e = self
        while e is not None:
            if name in e.vars:
                e.vars[name] = v
                return
            e = e.parent
        self.vars[name] = v
    def define(self, name, v): self.vars[name] = v

class Node:
    def eval(self, env): return 0

class Num(Node):
    __slots__ = ("v",)
    def __init__(self, x): self.v = x
    def eval(self, env): return self.v

class Var(Node):
    __slots__ = ("name",)
    def __init__(self, n): self.name = n
    def eval(self, env): return env.get(self.name)

class Assign(Node):
    __slots__ = ("name", "value")
    def __init__(self, n, x): self.name = n; self.value = x
    def eval(self, env):
        v = self.value.eval(env)
        env.set(self.name, v)
        return v

class Let(Node):
    __slots__ = ("name", "value")
    def __init__(self, n, x): self.name = n; self.value = x
    def eval(self, env):
        v = self.value.eval(env)
        env.define(self.name, v)
        return v

class Binary(Node):
    __slots__ = ("a", "b")
    def __init__(self, x, y): self.a = x; self.b = y

class Add(Binary):
    def eval(self, env): return self.a.eval(env) + self.b.eval(env)
class Sub(Binary):
    def eval(self, env): return self.a.eval(env) - self.b.eval(env)
class Mul(Binary):
    def eval(self, env): return self.a.eval(env) * self.b.eval(env)
class Div(Binary):
    def eval(self, env): return self.a.eval(env) // self.b.eval(env)
class Mod(Binary):
    def eval(self, env): return self.a.eval(env) % self.b.eval(env)
class Less(Binary):
    def eval(self, env):
        if self.a.eval(env) < self.b.eval(env): return 1
        return 0
class Equal(Binary):
    def eval(self, env):
        if self.a.eval(env) == self.b.eval(env): return 1
        return 0
class NotEqual(Binary):
    def eval(self, env):
        if self.a.eval(env) != self.b.eval(env): return 1
        return 0

class Block(Node):
    __slots__ = ("body",)
    def __init__(self): self.body = []
    def add(self, s): self.body.append(s)
    def run(self, env):
        last = 0
        for s in self.body: last = s.eval(env)
        return last
    def eval(self, env): return self.run(Env(env))

class If(Node):
    __slots__ = ("cond", "yes", "no")
    def __init__(self, c, y, n): self.cond = c; self.yes = y; self.no = n
    def eval(self, env):
        if self.cond.eval(env) != 0: return self.yes.eval(env)
        if self.no is not None: return self.no.eval(env)
        return 0

class While(Node):
    __slots__ = ("cond", "body")
    def __init__(self, c, b): self.cond = c; self.body = b
    def eval(self, env):
        rounds = 0
        while self.cond.eval(env) != 0:
            self.body.eval(env)
            rounds += 1
        return rounds

class Func:
    def __init__(self, b):
        self.params = []
        self.body = b

class Call(Node):
    __slots__ = ("f", "globals", "args")
    def __init__(self, fn, g): self.f = fn; self.globals = g; self.args = []
    def eval(self, env):
        frame = Env(self.globals)
        params = self.f.params
        for i in range(len(self.args)): frame.define(params[i], self.args[i].eval(env))
        return self.f.body.eval(frame)

def num(v): return Num(v)
def var(n): return Var(n)
def set_(n, x): return Assign(n, x)
def call1(f, globals, a):
    c = Call(f, globals)
    c.args.append(a)
    return c
def call2(f, globals, a, b):
    c = Call(f, globals)
    c.args.append(a)
    c.args.append(b)
    return c

def collatz():
    loop = Block()
    loop.add(If(Equal(Mod(var("n"), num(2)), num(0)), set_("n", Div(var("n"), num(2))),
                set_("n", Add(Mul(num(3), var("n")), num(1)))))
    loop.add(set_("steps", Add(var("steps"), num(1))))
    body = Block()
    body.add(Let("steps", num(0)))
    body.add(While(NotEqual(var("n"), num(1)), loop))
    body.add(var("steps"))
    f = Func(body)
    f.params.append("n")
    return f

def gcd():
    loop = Block()
    loop.add(Let("t", var("b")))
    loop.add(set_("b", Mod(var("a"), var("b"))))
    loop.add(set_("a", var("t")))
    body = Block()
    body.add(While(NotEqual(var("b"), num(0)), loop))
    body.add(var("a"))
    f = Func(body)
    f.params.append("a")
    f.params.append("b")
    return f

def is_prime():
    loop = Block()
    loop.add(If(Equal(Mod(var("n"), var("d")), num(0)), set_("prime", num(0)), None))
    loop.add(set_("d", Add(var("d"), num(1))))
    body = Block()
    body.add(Let("d", num(2)))
    body.add(Let("prime", num(1)))
    body.add(While(Mul(Less(Mul(var("d"), var("d")), Add(var("n"), num(1))), var("prime")), loop))
    body.add(var("prime"))
    f = Func(body)
    f.params.append("n")
    return f

globals_ = Env(None)
fc, fg, fp = collatz(), gcd(), is_prime()
program = Block()
program.add(set_("total", num(0)))
program.add(set_("i", num(1)))
outer = Block()
outer.add(set_("total", Add(var("total"), call1(fc, globals_, var("i")))))
outer.add(set_("i", Add(var("i"), num(1))))
program.add(While(Less(var("i"), num(2000)), outer))
program.add(set_("g", num(0)))
program.add(set_("x", num(1)))
inner = Block()
inner.add(set_("g", Add(var("g"), call2(fg, globals_, Mul(var("x"), num(7)), Mul(var("y"), num(5))))))
inner.add(set_("y", Add(var("y"), num(1))))
rows = Block()
rows.add(set_("y", num(1)))
rows.add(While(Less(var("y"), num(70)), inner))
rows.add(set_("x", Add(var("x"), num(1))))
program.add(While(Less(var("x"), num(70)), rows))
program.add(set_("primes", num(0)))
program.add(set_("p", num(2)))
scan = Block()
scan.add(set_("primes", Add(var("primes"), call1(fp, globals_, var("p")))))
scan.add(set_("p", Add(var("p"), num(1))))
program.add(While(Less(var("p"), num(6000)), scan))
program.run(globals_)
print("%d %d %d" % (globals_.get("total"), globals_.get("g"), globals_.get("primes")))
