# 1e6 distinct ints appended to an array.
def main():
    a = []
    for i in range(1000000):
        a.append(i * 3)
    total = 0
    for i in range(len(a)):
        total += a[i]
    print(len(a), total)

main()
