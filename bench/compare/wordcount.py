def main():
    counts = {}
    seed = 7
    for i in range(1000000):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        word = "w" + str(seed % 100000)
        counts[word] = counts.get(word, 0) + 1
    keys = sorted(counts)
    total = 0
    most = 0
    common = ""
    for k in keys:
        c = counts[k]
        total += c * len(k)
        if c > most:
            most = c
            common = k
    n = len(keys)
    print(n, total, common, most, keys[n // 2])

main()
