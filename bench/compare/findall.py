words = ["cat", "dog", "bird", "fish", "frog"]
parts = []
seed = 41
for i in range(400000):
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    parts.append(words[(seed >> 5) % 5] + " ")
text = "".join(parts)
n = len(text)
total = 0
for w in range(5):
    count = possum = pos = 0
    while pos < n:
        at = text.find(words[w], pos)
        if at < 0: break
        count += 1
        possum += at
        pos = at + len(words[w])
    print("%s %d %d" % (words[w], count, possum))
    total += count
print("%d %d" % (n, total))
