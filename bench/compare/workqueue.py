import sys
sys.setrecursionlimit(100000)
memo = {}
def steps(n):
    if n == 1: return 0
    if n < 1000000:
        known = memo.get(n, -1)
        if known >= 0: return known
        r = 1 + steps(n // 2 if n % 2 == 0 else 3 * n + 1)
        memo[n] = r
        return r
    return 1 + steps(n // 2 if n % 2 == 0 else 3 * n + 1)
q = list(range(500))
sum_ = 0
for i in range(300000):
    v = q.pop(0)
    sum_ += v
    q.append((v * 31 + i) % 100000)
best = arg = 0
for n in range(1, 300000):
    s = steps(n)
    if s > best: best = s; arg = n
print("%d %d %d %d %d" % (sum_, len(q), best, arg, len(memo)))
