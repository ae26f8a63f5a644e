def multiply(n, a, b, c):
    for i in range(n):
        for j in range(n):
            s = 0.0
            for k in range(n):
                s += a[i * n + k] * b[k * n + j]
            c[i * n + j] = s

def main():
    n = 200
    a, b, c = [], [], []
    for i in range(n):
        for j in range(n):
            a.append(1.0 * (i - j) / n)
            b.append(1.0 * (i + j) / n)
            c.append(0.0)
    multiply(n, a, b, c)
    multiply(n, c, b, a)
    total = 0.0
    for i in range(n * n):
        total += a[i]
    print("%.6f %.6f %.6f" % (total, a[0], a[n * n - 1]))

main()
