def main():
    s = ""
    for i in range(100000):
        s += str(i)
    print(len(s))

main()
