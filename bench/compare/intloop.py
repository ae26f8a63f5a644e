def main():
    total = 0
    for i in range(100000000):
        total += i
    print(total)

main()
