def main():
    parts = []
    seed = 21
    for i in range(60000):
        seed = (seed * 75 + 74) % 65537
        parts.append("total_" + str(seed % 37) + " = (alpha + " + str(seed % 1000) + ") * beta_" + str(seed % 7) + ";\n")
    src = "".join(parts)
    n = len(src)
    idents = numbers = ops = longest = 0
    i = 0
    while i < n:
        c = src[i]
        if c == " " or c == "\n":
            i += 1
        elif ("a" <= c <= "z") or c == "_":
            start = i
            while i < n:
                d = src[i]
                if ("a" <= d <= "z") or d == "_" or ("0" <= d <= "9"):
                    i += 1
                else:
                    break
            word = src[start:i]
            if len(word) > longest:
                longest = len(word)
            idents += 1
        elif "0" <= c <= "9":
            value = 0
            while i < n and "0" <= src[i] <= "9":
                value = value * 10 + int(src[i])
                i += 1
            numbers += value
        else:
            ops += 1
            i += 1
    print("%d %d %d %d %d" % (n, idents, numbers, ops, longest))


main()
