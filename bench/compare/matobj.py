# Matrices as objects over a member array of doubles, read and written by
# get/set methods; products, transposes and normalising steps, with member
# updates through two handles.


class Matrix:
    def __init__(self, n):
        self.n = n
        self.data = [0.0] * (n * n)

    def get(self, i, j):
        return self.data[i * self.n + j]

    def set(self, i, j, v):
        self.data[i * self.n + j] = v

    def times(self, o):
        n = self.n
        r = Matrix(n)
        for i in range(n):
            for j in range(n):
                s = 0.0
                for k in range(n):
                    s += self.get(i, k) * o.get(k, j)
                r.set(i, j, s)
        return r

    def transpose(self):
        n = self.n
        r = Matrix(n)
        for i in range(n):
            for j in range(n):
                r.set(j, i, self.get(i, j))
        return r

    def trace(self):
        t = 0.0
        for i in range(self.n):
            t += self.data[i * self.n + i]
        return t

    def normalize(self):
        m = 0.0
        for v in self.data:
            if abs(v) > m:
                m = abs(v)
        if m > 0.0:
            for i in range(len(self.data)):
                self.data[i] /= m


class Body:
    def __init__(self, m):
        self.state = m
        self.steps = 0


class Stepper:
    def __init__(self, b, s):
        self.body = b
        self.step = s

    def run(self, count):
        for _ in range(count):
            self.body.state = self.body.state.times(self.step)
            self.body.state.normalize()
            self.body.steps += 1


def main():
    n = 24
    a = Matrix(n)
    for i in range(n):
        for j in range(n):
            a.set(i, j, ((i * 7 + j * 3) % 11) / 10.0 + (1.0 if i == j else 0.0))
    b = a.transpose()
    body = Body(a.times(b))
    s = Stepper(body, b)
    s.run(300)
    print("%d %.6f" % (body.steps, body.state.trace()))


main()
