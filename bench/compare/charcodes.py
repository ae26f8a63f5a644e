parts = []
seed = 11
for i in range(40000):
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    parts.append(str(seed % 10000) + ",\"name " + str(seed % 77) + "\",\"say \"\"hi\"\"\"," + str(i) + "\n")
src = "".join(parts)
n = len(src)
state = rows = fields = numbers = value = quotedChars = 0
numeric = 1
field = []
longest = 0
longText = ""
i = 0
while i < n:
    c = ord(src[i])
    if state == 0:
        if c == 34:
            state = 1; numeric = 0
        elif c == 44 or c == 10:
            fields += 1
            if numeric: numbers += value
            if len(field) > longest:
                longest = len(field); longText = "".join(map(chr, field))
            field = []
            value = 0; numeric = 1
            if c == 10: rows += 1
        else:
            field.append(c)
            if 48 <= c <= 57: value = value * 10 + (c - 48)
            else: numeric = 0
    elif state == 1:
        if c == 34: state = 2
        else:
            field.append(c); quotedChars += 1
    else:
        if c == 34:
            field.append(34); quotedChars += 1; state = 1
        else:
            state = 0; i -= 1
    i += 1
print("%d %d %d %d %d %d %s" % (n, rows, fields, numbers, quotedChars, longest, longText))
