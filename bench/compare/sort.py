def main():
    values = []
    seed = 42
    for _ in range(1000000):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        values.append(seed % 1000000)
    values.sort()
    total = 0
    for i in range(0, 1000000, 1000):
        total += values[i]
    print("%d %d %d" % (values[0], values[999999], total))

main()
