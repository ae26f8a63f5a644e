def main():
    rounds, n = 4, 100000
    m = {}
    total = 0
    seed = 5
    for r in range(rounds):
        m.clear()
        for i in range(n):
            seed = (seed * 1103515245 + 12345) & 0x7fffffff
            k = seed % 200000
            m[k] = m.get(k, 0) + i % 7
        hits = 0
        for i in range(n):
            if (i * 2) in m: hits += 1
        for i in range(0, 200000, 3): m.pop(i, None)
        ks = 0
        for k in m: ks += k
        vs = 0
        for v in m.values(): vs += v
        total += ks + vs + hits + len(m)
    print("%d %d" % (total, len(m)))
main()
