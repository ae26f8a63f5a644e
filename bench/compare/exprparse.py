M = 10007
variables = {}

class Token:
    __slots__ = ("kind", "value", "text")
    def __init__(self, kind, value, text): self.kind = kind; self.value = value; self.text = text

class Lexer:
    def __init__(self, text):
        self.text = text; self.pos = 0; self.n = len(text); self.count = 0
    def next(self):
        text = self.text
        while self.pos < self.n and (text[self.pos] == ' ' or text[self.pos] == '\n'): self.pos += 1
        self.count += 1
        if self.pos >= self.n: return Token(0, 0, "")
        c = text[self.pos]
        if '0' <= c <= '9':
            v = 0
            while self.pos < self.n and '0' <= text[self.pos] <= '9':
                v = v * 10 + (ord(text[self.pos]) - 48)
                self.pos += 1
            return Token(1, v, "")
        if 'a' <= c <= 'z':
            start = self.pos
            while self.pos < self.n and ('a' <= text[self.pos] <= 'z' or '0' <= text[self.pos] <= '9'): self.pos += 1
            return Token(2, 0, text[start:self.pos])
        self.pos += 1
        return Token(3, c, "")

class Node:
    def eval(self): return 0

class Num(Node):
    __slots__ = ("v",)
    def __init__(self, v): self.v = v
    def eval(self): return self.v

class Var(Node):
    __slots__ = ("name",)
    def __init__(self, name): self.name = name
    def eval(self): return variables.get(self.name, 0)

class Neg(Node):
    __slots__ = ("a",)
    def __init__(self, a): self.a = a
    def eval(self): return (M - self.a.eval()) % M

class Bin(Node):
    __slots__ = ("op", "a", "b")
    def __init__(self, op, a, b): self.op = op; self.a = a; self.b = b
    def eval(self):
        x = self.a.eval()
        y = self.b.eval()
        op = self.op
        if op == '+': return (x + y) % M
        if op == '-': return (x - y + M) % M
        if op == '*': return (x * y) % M
        if y == 0: return x
        if op == '/': return x // y
        return x % y

class Assign:
    __slots__ = ("name", "value")
    def __init__(self, name, value): self.name = name; self.value = value

class Parser:
    def __init__(self, lexer):
        self.lexer = lexer; self.tok = lexer.next(); self.nodes = 0
    def advance(self): self.tok = self.lexer.next()
    def is_punct(self, c): return self.tok.kind == 3 and self.tok.value == c
    def expect(self, c):
        if not self.is_punct(c): print("expected %s at %d" % (c, self.lexer.pos))
        self.advance()
    def primary(self):
        self.nodes += 1
        tok = self.tok
        if tok.kind == 1:
            self.advance()
            return Num(tok.value)
        if tok.kind == 2:
            self.advance()
            return Var(tok.text)
        if self.is_punct('-'):
            self.advance()
            return Neg(self.primary())
        self.expect('(')
        e = self.expr()
        self.expect(')')
        return e
    def term(self):
        left = self.primary()
        while self.is_punct('*') or self.is_punct('/') or self.is_punct('%'):
            op = self.tok.value
            self.advance()
            right = self.primary()
            self.nodes += 1
            left = Bin(op, left, right)
        return left
    def expr(self):
        left = self.term()
        while self.is_punct('+') or self.is_punct('-'):
            op = self.tok.value
            self.advance()
            right = self.term()
            self.nodes += 1
            left = Bin(op, left, right)
        return left
    def statement(self):
        name = self.tok.text
        self.advance()
        self.expect('=')
        value = self.expr()
        self.expect(';')
        return Assign(name, value)

seed = 17
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def gen(depth):
    if depth == 0 or rand(4) == 0:
        if rand(2) == 0: return str(rand(1000))
        return "v" + str(rand(30))
    k = rand(6)
    if k == 5: return "-" + gen(depth - 1)
    a = gen(depth - 1)
    b = gen(depth - 1)
    op = "+-*/%"[k]
    if rand(3) == 0: return "(" + a + " " + op + " " + b + ")"
    return a + op + b

def main():
    parts = []
    for i in range(2500):
        name = "v" + str(rand(30))
        parts.append(name + " = " + gen(6) + ";\n")
    src = "".join(parts)
    tokens = nodes = check = 0
    for rnd in range(6):
        variables.clear()
        for i in range(30): variables["v" + str(i)] = i + rnd
        lexer = Lexer(src)
        parser = Parser(lexer)
        program = []
        while parser.tok.kind != 0: program.append(parser.statement())
        tokens += lexer.count
        nodes += parser.nodes
        for p in range(2):
            for a in program:
                v = a.value.eval()
                variables[a.name] = v
                check = (check * 31 + v) % 1000003
    print("%d %d %d %d" % (len(src), tokens, nodes, check))

main()
