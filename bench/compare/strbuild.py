class Log:
    def __init__(self):
        self.parts = []

    def add(self, i):
        self.parts.append(str(i) + ";")


def main():
    n = 200000
    a = ""
    for i in range(n):
        a += "n" + str(i) + "\n"
    b = ""
    for i in range(n):
        b = b + str(i)
    c = ""
    for i in range(n):
        c += str(i)
        c += ","
    log = Log()
    for i in range(n):
        log.add(i)
    log_text = "".join(log.parts)
    parts = [[], []]
    for i in range(n):
        parts[i & 1].append(str(i))
    even, odd = "".join(parts[0]), "".join(parts[1])
    keyed = {"k": []}
    for i in range(n):
        keyed["k"].append(str(i))
    k = "".join(keyed["k"])
    d = "".join(str(i) for i in range(n))
    print("%d %d %d %d %d %d %d %d" % (len(a), len(b), len(c), len(log_text), len(even), len(odd), len(k), len(d)))


main()
