class Font:
    __slots__ = ("widths", "size", "line_height")
    def __init__(self, s):
        self.size = s
        self.line_height = s + s // 3
        self.widths = [4 + (c * 7) % 5 if 97 <= c <= 122 else 3 for c in range(128)]
    def measure(self, text):
        widths = self.widths
        w = 0
        for ch in text:
            w += widths[ord(ch)]
        return w * self.size // 10

class Word:
    __slots__ = ("text", "width", "x", "y")
    def __init__(self, t, w):
        self.text = t; self.width = w; self.x = 0; self.y = 0

class Box:
    def __init__(self):
        self.x = 0; self.y = 0; self.width = 0; self.height = 0; self.weight = 1
        self.children = []
    def add(self, b):
        self.children.append(b)
    def layout(self, avail):
        pass
    def place(self, px, py):
        self.x = px
        self.y = py
    def lines(self):
        return sum(c.lines() for c in self.children)
    def digest(self, acc):
        acc = (acc * 31 + self.x * 7 + self.y * 3 + self.width + self.height) % 1000003
        for c in self.children:
            acc = c.digest(acc)
        return acc

class Stack(Box):
    def __init__(self, p, g):
        super().__init__()
        self.pad = p
        self.gap = g
    def layout(self, avail):
        pad = self.pad
        self.width = avail
        height = 2 * pad
        for i, c in enumerate(self.children):
            c.layout(avail - 2 * pad)
            if i > 0:
                height += self.gap
            height += c.height
        self.height = height
    def place(self, px, py):
        self.x = px
        self.y = py
        at = py + self.pad
        for c in self.children:
            c.place(px + self.pad, at)
            at += c.height + self.gap

class Row(Box):
    def __init__(self, g):
        super().__init__()
        self.gap = g
    def layout(self, avail):
        children = self.children
        total = sum(c.weight for c in children)
        room = avail - self.gap * (len(children) - 1)
        self.width = avail
        height = 0
        for c in children:
            c.layout(room * c.weight // total)
            if c.height > height:
                height = c.height
        self.height = height
    def place(self, px, py):
        self.x = px
        self.y = py
        at = px
        for c in self.children:
            c.place(at, py)
            at += c.width + self.gap

class Paragraph(Box):
    def __init__(self, text, f, ind):
        super().__init__()
        self.font = f
        self.indent = ind
        self.line_count = 0
        self.words = [Word(part, f.measure(part)) for part in text.split()]
    def layout(self, avail):
        font = self.font
        space = font.measure(" ")
        line_height = font.line_height
        line_x = self.indent
        line = 0
        self.width = avail
        for w in self.words:
            if line_x > 0 and line_x + w.width > avail:
                line += 1
                line_x = 0
            w.x = line_x
            w.y = line * line_height
            line_x += w.width + space
        self.line_count = line + 1
        self.height = self.line_count * line_height
    def place(self, px, py):
        self.x = px
        self.y = py
    def lines(self):
        return self.line_count
    def digest(self, acc):
        x = self.x
        y = self.y
        acc = (acc * 31 + x * 7 + y * 3 + self.height) % 1000003
        for w in self.words:
            acc = (acc * 17 + (x + w.x) * 5 + y + w.y) % 1000003
        return acc

class Heading(Paragraph):
    def __init__(self, text, f, l):
        super().__init__(text, f, 0)
        self.level = l
    def digest(self, acc):
        return super().digest(acc * 3 + self.level)

class Picture(Box):
    def __init__(self, w, h):
        super().__init__()
        self.nat_width = w
        self.nat_height = h
    def layout(self, avail):
        width = min(self.nat_width, avail)
        self.width = width
        self.height = self.nat_height * width // self.nat_width

seed = 3
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

syllables = "lo rem ip sum do lor sit am et con sec te tur ad pis cing el it sed eius mod tem por in ci dunt ut la bo re ma gna al iqua".split()

def sentence(words):
    out = []
    for i in range(words):
        parts = 1 + rand(3)
        w = ""
        for k in range(parts):
            w += syllables[rand(len(syllables))]
        out.append(w)
    return " ".join(out)

def section(level, body, head, small):
    s = Stack(4, 6)
    s.add(Heading(sentence(2 + rand(5)), head, level))
    blocks = 3 + rand(4)
    for b in range(blocks):
        kind = rand(10)
        if kind < 6:
            s.add(Paragraph(sentence(20 + rand(60)), body, 12))
        elif kind < 8:
            r = Row(10)
            cols = 2 + rand(2)
            for c in range(cols):
                col = Stack(2, 4)
                col.weight = 1 + rand(3)
                col.add(Paragraph(sentence(10 + rand(30)), small, 0))
                if rand(2) == 0:
                    pw = 80 + rand(200)
                    col.add(Picture(pw, 40 + rand(120)))
                r.add(col)
            s.add(r)
        elif kind < 9:
            pw = 100 + rand(500)
            s.add(Picture(pw, 60 + rand(300)))
        elif level < 3:
            s.add(section(level + 1, body, head, small))
    return s

def main():
    body = Font(10)
    head = Font(16)
    small = Font(8)
    doc = Stack(20, 12)
    for i in range(160):
        doc.add(section(1, body, head, small))
    trace = 0
    tallest = 0
    for w in range(40):
        doc.layout(300 + w * 23)
        doc.place(0, 0)
        trace = (trace * 7 + doc.height + doc.lines()) % 1000003
        if doc.height > tallest:
            tallest = doc.height
    print("%d %d %d %d" % (len(doc.children), doc.lines(), doc.height, tallest))
    print("%d %d" % (trace, doc.digest(0)))

main()
