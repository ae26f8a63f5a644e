class ListNode:
    __slots__ = ("value", "next")
    def __init__(self, v):
        self.value = v
        self.next = None

class LinkedList:
    __slots__ = ("head", "tail", "count")
    def __init__(self):
        self.head = None
        self.tail = None
        self.count = 0
    def append(self, v):
        n = ListNode(v)
        if self.tail is None: self.head = n
        else: self.tail.next = n
        self.tail = n
        self.count += 1
    def prepend(self, v):
        n = ListNode(v)
        n.next = self.head
        self.head = n
        if self.tail is None: self.tail = n
        self.count += 1
    def length(self):
        n = 0
        p = self.head
        while p is not None:
            n += 1
            p = p.next
        return n
    def reverse(self):
        prev = None
        p = self.head
        self.tail = self.head
        while p is not None:
            after = p.next
            p.next = prev
            prev = p
            p = after
        self.head = prev
    def removeEvery(self, k):
        removed = 0
        i = 1
        prev = None
        p = self.head
        while p is not None:
            after = p.next
            if i % k == 0:
                if prev is None: self.head = after
                else: prev.next = after
                removed += 1
            else:
                prev = p
            p = after
            i += 1
        self.tail = prev
        self.count -= removed
        return removed
    def sum(self):
        s = 0
        i = 0
        p = self.head
        while p is not None:
            s = (s * 31 + p.value * (i % 7 + 1)) % 1000003
            i += 1
            p = p.next
        return s

seed = 17
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    total = 0
    nodes = 0
    for rnd in range(240):
        lst = LinkedList()
        n = 3000 + rand(2000)
        for i in range(n):
            if i % 4 == 3: lst.prepend(rand(100000))
            else: lst.append(rand(100000))
        nodes += lst.length()
        lst.reverse()
        removed = lst.removeEvery(3 + rnd % 5)
        total = (total + lst.sum() + removed) % 1000003
        lst.reverse()
        removed = lst.removeEvery(2)
        lst.append(rnd)
        total = (total + lst.sum() * 3 + lst.length() + lst.count + removed) % 1000003
        lst = None
    print("%d %d" % (nodes, total))

main()
