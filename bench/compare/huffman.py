class HNode:
    __slots__ = ("weight", "order", "symbol", "left", "right")
    def __init__(self, w, o, s):
        self.weight = w; self.order = o; self.symbol = s; self.left = None; self.right = None
    def before(self, b):
        return self.weight < b.weight or (self.weight == b.weight and self.order < b.order)

class Coder:
    def __init__(self, counts):
        self.leaves = []
        self.merged = []
        order = 0
        for s, c in enumerate(counts):
            if c > 0:
                n = HNode(c, order, s)
                order += 1
                at = len(self.leaves)
                self.leaves.append(n)
                while at > 0 and n.before(self.leaves[at - 1]):
                    self.leaves[at] = self.leaves[at - 1]
                    at -= 1
                self.leaves[at] = n
        self.next_leaf = 0
        self.next_merged = 0
        while len(self.leaves) - self.next_leaf + len(self.merged) - self.next_merged > 1:
            a = self.take()
            b = self.take()
            n = HNode(a.weight + b.weight, order, -1)
            order += 1
            n.left = a
            n.right = b
            self.merged.append(n)
        self.root = self.take()
        self.codes = [""] * len(counts)
        self.longest = 0
        self.fill(self.root, "")
    def take(self):
        leaves, merged = self.leaves, self.merged
        if self.next_merged == len(merged) or (self.next_leaf < len(leaves) and leaves[self.next_leaf].before(merged[self.next_merged])):
            self.next_leaf += 1
            return leaves[self.next_leaf - 1]
        self.next_merged += 1
        return merged[self.next_merged - 1]
    def fill(self, n, prefix):
        if n.symbol >= 0:
            self.codes[n.symbol] = prefix
            if len(prefix) > self.longest:
                self.longest = len(prefix)
            return
        self.fill(n.left, prefix + "0")
        self.fill(n.right, prefix + "1")
    def encode(self, text, start, end, bits):
        codes = self.codes
        for i in range(start, end):
            code = codes[text[i]]
            for j in range(len(code)):
                bits.append(1 if code[j] == '1' else 0)
    def decode(self, bits, out):
        root = self.root
        n = root
        for b in bits:
            n = n.right if b == 1 else n.left
            if n.symbol >= 0:
                out.append(n.symbol)
                n = root

seed = 37
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    check = 0
    for rnd in range(6):
        text = []
        for i in range(90000):
            s = rand(40)
            for k in range(rnd % 3 + 1):
                t = rand(40)
                if t < s:
                    s = t
            text.append(s)
        block = 1000 * (rnd + 1)
        back = []
        total = 0
        longest = 0
        first = ""
        for start in range(0, len(text), block):
            end = min(start + block, len(text))
            counts = [0] * 40
            for i in range(start, end):
                counts[text[i]] += 1
            coder = Coder(counts)
            longest = max(longest, coder.longest)
            if start == 0:
                first = coder.codes[0]
            bits = []
            coder.encode(text, start, end, bits)
            total += len(bits)
            coder.decode(bits, back)
        wrong = 0 if len(back) == len(text) else 1
        sum_ = 0
        for i in range(len(back)):
            if back[i] != text[i]:
                wrong += 1
            sum_ = (sum_ * 3 + back[i]) % 1000003
        print("%d %d %d %d %s %d" % (rnd, total, longest, wrong, first, sum_))
        check = (check * 31 + total + sum_) % 1000003
    print(check)

main()
