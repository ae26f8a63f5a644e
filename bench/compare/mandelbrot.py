def main():
    w, h, steps = 800, 600, 50
    inside = 0
    total = 0
    for y in range(h):
        ci = 2.0 * y / h - 1.0
        for x in range(w):
            cr = 3.0 * x / w - 2.0
            zr = 0.0
            zi = 0.0
            i = 0
            while i < steps and zr * zr + zi * zi <= 4.0:
                t = zr * zr - zi * zi + cr
                zi = 2.0 * zr * zi + ci
                zr = t
                i += 1
            if i == steps:
                inside += 1
            total += i
    print(inside, total)

main()
