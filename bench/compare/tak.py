import sys
sys.setrecursionlimit(10000)
def tak(x, y, z):
    if y >= x:
        return z
    return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
total = 0
for i in range(8):
    total += tak(24 + i % 2, 16, 8)
print(total)
