limbs = [1]
for k in range(2, 8001):
    carry = 0
    for i in range(len(limbs)):
        v = limbs[i] * k + carry
        limbs[i] = v % 10000
        carry = v // 10000
    while carry > 0:
        limbs.append(carry % 10000); carry //= 10000
digits = 0
for v in limbs:
    while v > 0:
        digits += v % 10; v //= 10
head = str(limbs[-1]) + "%04d" % limbs[-2]
print("%d %d %s" % (len(limbs), digits, head))
