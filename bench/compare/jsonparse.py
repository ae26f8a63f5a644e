# A JSON reader written in the script: a parser object walks the text
# char by char into a tree of value objects (objects keep their keys and
# values in member arrays, arrays their items), then the tree is queried,
# changed and its items written back out as text, each parsed again.
class JValue:
    def kind(self):
        return 0
    def write(self):
        return "null"
    def sum(self):
        return 0
class JNum(JValue):
    def __init__(self, x):
        self.v = x
    def kind(self):
        return 1
    def write(self):
        return str(self.v)
    def sum(self):
        return self.v
class JStr(JValue):
    def __init__(self, x):
        self.s = x
    def kind(self):
        return 2
    def write(self):
        return "\"" + self.s + "\""
    def sum(self):
        return len(self.s)
class JArr(JValue):
    def __init__(self):
        self.items = []
    def kind(self):
        return 3
    def write(self):
        out = "["
        for i in range(len(self.items)):
            if i > 0:
                out += ","
            out += self.items[i].write()
        return out + "]"
    def sum(self):
        t = 0
        for item in self.items:
            t += item.sum()
        return t
class JObj(JValue):
    def __init__(self):
        self.keys = []
        self.values = []
    def kind(self):
        return 4
    def get(self, k):
        for i in range(len(self.keys)):
            if self.keys[i] == k:
                return self.values[i]
        return None
    def put(self, k, v):
        for i in range(len(self.keys)):
            if self.keys[i] == k:
                self.values[i] = v
                return
        self.keys.append(k)
        self.values.append(v)
    def write(self):
        out = "{"
        for i in range(len(self.keys)):
            if i > 0:
                out += ","
            out += "\"" + self.keys[i] + "\":" + self.values[i].write()
        return out + "}"
    def sum(self):
        t = 0
        for v in self.values:
            t += v.sum()
        return t
class Parser:
    def __init__(self, t):
        self.text = t
        self.at = 0
        self.n = len(t)
    def skip(self):
        while self.at < self.n and (self.text[self.at] == " " or self.text[self.at] == "\n"):
            self.at += 1
    def value(self):
        self.skip()
        c = self.text[self.at]
        if c == "{":
            return self.object()
        if c == "[":
            return self.array()
        if c == "\"":
            return JStr(self.str())
        if c == "n":
            self.at += 4
            return JValue()
        return self.number()
    def str(self):
        self.at += 1
        begin = self.at
        while self.text[self.at] != "\"":
            self.at += 1
        s = self.text[begin:self.at]
        self.at += 1
        return s
    def number(self):
        sign = 1
        if self.text[self.at] == "-":
            sign = -1
            self.at += 1
        v = 0
        while self.at < self.n and "0" <= self.text[self.at] <= "9":
            v = v * 10 + ord(self.text[self.at]) - 48
            self.at += 1
        return JNum(sign * v)
    def array(self):
        a = JArr()
        self.at += 1
        self.skip()
        if self.text[self.at] == "]":
            self.at += 1
            return a
        while True:
            a.items.append(self.value())
            self.skip()
            if self.text[self.at] == ",":
                self.at += 1
                continue
            self.at += 1
            return a
    def object(self):
        o = JObj()
        self.at += 1
        self.skip()
        if self.text[self.at] == "}":
            self.at += 1
            return o
        while True:
            self.skip()
            k = self.str()
            self.skip()
            self.at += 1
            o.put(k, self.value())
            self.skip()
            if self.text[self.at] == ",":
                self.at += 1
                continue
            self.at += 1
            return o
def record(i):
    return ("{\"id\": " + str(i) + ", \"name\": \"item" + str(i % 977) + "\", \"price\": " + str(i % 101 - 50) +
            ", \"tags\": [\"a\", \"bc\", null], \"dims\": {\"w\": " + str(i % 7) + ", \"h\": " + str(i % 13) + "}}")
text = "{\"items\": ["
for i in range(3000):
    if i > 0:
        text += ",\n "
    text += record(i)
text += "], \"count\": 3000}"
check = 0
for round in range(6):
    p = Parser(text)
    doc = p.value()
    items = doc.get("items")
    priced = 0
    for i in range(len(items.items)):
        item = items.items[i]
        price = item.get("price")
        if price.v > 0:
            priced += 1
        price.v += round
        dims = item.get("dims")
        dims.put("d", JNum(i % 5))
    # Each item written out and read back on its own.
    length = 0
    total = 0
    for i in range(len(items.items)):
        out = items.items[i].write()
        length += len(out)
        again = Parser(out)
        total = (total + again.value().sum()) % 1000003
    check = (check * 31 + total + length + priced) % 1000003
    if round == 0:
        print("%d %d %d %s" % (length, priced, total, items.items[7].write()))
print("check %d" % check)
