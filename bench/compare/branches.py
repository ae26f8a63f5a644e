def main():
    a = 0
    b = 0
    s = 0
    for i in range(20000000):
        if i % 3 == 0:
            a += i & 7
            b -= 1
        elif i % 5 == 1:
            b += 2
            s += a
        else:
            a ^= b & 15
            s += 1
    print(a, b, s)

main()
