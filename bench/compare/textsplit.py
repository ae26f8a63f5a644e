def main():
    text = ""
    seed = 7
    for i in range(2000000):
        seed = (seed * 75 + 74) % 65537
        text += "w" + str(seed % 1000) + " "
    words = text.split()
    joined = "".join(w + "\n" for w in words)
    print("%d %d %d %s" % (len(words), len(text), len(joined), words[-1]))

main()
