M = 0xFFFFFFFFFFFFFFFF
def signed(v):
    return v - (1 << 64) if v >= (1 << 63) else v
x = 88172645463325252
mix = 0
for i in range(8000000):
    x ^= (x << 13) & M
    x ^= (x >> 7) & 0x01FFFFFFFFFFFFFF
    x ^= (x << 17) & M
    mix += (x & 0xFFFF) * (i & 7)
h = 0
fold = 0
for k in range(150000):
    s = "key-" + str(k) + "-" + str(k * 7919 % 1000)
    h = -3750763034362895579 & M
    for c in s.encode():
        h ^= c
        h = (h * 1099511628211) & M
    fold ^= (h >> 3) & 0x1FFFFFFFFFFFFFFF
print("%d %d %d %d" % (signed(x), mix, signed(h), fold))
