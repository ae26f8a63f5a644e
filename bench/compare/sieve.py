def main():
    n = 10000000
    limit = 3162
    flags = [0] * (n + 1)
    count = 0
    for i in range(2, n + 1):
        if flags[i] == 0:
            count += 1
            if i <= limit:
                for j in range(i * i, n + 1, i):
                    flags[j] = 1
    total = 0
    for i in range(n - 1000, n + 1):
        if flags[i] == 0:
            total += i
    print(count, total)

main()
