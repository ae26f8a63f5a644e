class Counter:
    def __init__(self):
        self.total = 0

    def add(self, k):
        self.total += k

def main():
    c = Counter()
    for i in range(10000000):
        c.add(i & 7)
    print(c.total)

main()
