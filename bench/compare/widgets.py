# A widget tree rebuilt each frame: widgets of a four-level hierarchy with
# child arrays, measured by virtual calls that reach base methods by
# explicit calls, placed recursively, and a frame object collecting dirty
# rectangles.
made = 0


class Widget:
    def __init__(self):
        global made
        self.x = 0
        self.y = 0
        self.w = 0
        self.h = 0
        self.kids = []
        made += 1

    def add(self, k):
        self.kids.append(k)

    def measure(self):
        total = 0
        for k in self.kids:
            total += k.measure()
        self.h = total
        return self.h

    def place(self, px, py):
        self.x = px
        self.y = py
        at = py
        for k in self.kids:
            k.place(px + 2, at)
            at += k.h

    def count(self):
        c = 1
        for k in self.kids:
            c += k.count()
        return c


class Panel(Widget):
    def __init__(self, p):
        Widget.__init__(self)
        self.padding = p

    def measure(self):
        return Widget.measure(self) + 2 * self.padding


class Label(Widget):
    def __init__(self, t):
        Widget.__init__(self)
        self.text = t

    def measure(self):
        self.h = 1 + len(self.text) // 20
        return self.h


class Button(Label):
    def __init__(self, t):
        Label.__init__(self, t)
        self.pressed = 0

    def measure(self):
        return Label.measure(self) + 1


class IconButton(Button):
    def __init__(self, t, i):
        Button.__init__(self, t)
        self.icon = i

    def measure(self):
        m = Button.measure(self)
        if m < 2:
            self.h = 2
        return self.h


class Rect:
    def __init__(self, a, b, c, d):
        self.x = a
        self.y = b
        self.w = c
        self.h = d


class Frame:
    def __init__(self):
        self.dirty = []
        self.area = 0

    def mark(self, wd):
        self.dirty.append(Rect(wd.x, wd.y, 10, wd.h))
        self.area += 10 * wd.h

    def collect(self, wd):
        if wd.h > 2:
            self.mark(wd)
        for k in wd.kids:
            self.collect(k)


def build(depth, seed):
    p = Panel(1 + seed % 3)
    for i in range(4):
        k = (seed + i * 7) % 5
        if depth > 0 and k < 2:
            p.add(build(depth - 1, seed * 3 + i))
        elif k == 2:
            p.add(Label("label " + str(seed + i)))
        elif k == 3:
            p.add(Button("press me " + str(i)))
        else:
            p.add(IconButton("icon", i))
    return p


def main():
    total = 0
    area = 0
    widgets = 0
    for frame in range(6000):
        root = build(5, frame)
        total += root.measure()
        root.place(0, 0)
        f = Frame()
        f.collect(root)
        area += f.area + len(f.dirty)
        widgets += root.count()
    print("%d %d %d %d" % (total, area, widgets, made))


main()
