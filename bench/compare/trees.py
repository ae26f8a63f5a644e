class Node:
    __slots__ = ("left", "right")

    def __init__(self, left, right):
        self.left = left
        self.right = right

    def check(self):
        if self.left:
            return 1 + self.left.check() + self.right.check()
        return 1

def make(depth):
    if depth == 0:
        return Node(None, None)
    return Node(make(depth - 1), make(depth - 1))

def main():
    max_depth = 14
    total = 0
    for depth in range(4, max_depth + 1, 2):
        iterations = 1 << (max_depth - depth + 4)
        check = 0
        for _ in range(iterations):
            check += make(depth).check()
        print("%d trees of depth %d check %d" % (iterations, depth, check))
        total += check
    print("total %d" % total)

main()
