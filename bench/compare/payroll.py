# A payroll run: employees of four kinds under departments kept by name,
# monthly pay by virtual methods (hours, commission, bonus by team size),
# raises that promote employees past a threshold into new objects, a
# sorted pay slip per department built as text, and a yearly summary.
import sys
class Employee:
    def __init__(self, i, n, b):
        self.id = i
        self.name = n
        self.base = b
        self.months = 0
    def pay(self, month):
        return self.base
    def title(self):
        return "staff"
    def slip(self, month):
        return "%-10s %-9s %7d" % (self.name, self.title(), self.pay(month))
class Hourly(Employee):
    def __init__(self, i, n, r):
        Employee.__init__(self, i, n, 0)
        self.rate = r
    def pay(self, month):
        return self.rate * (150 + (self.id * 7 + month * 3) % 40)
    def title(self):
        return "hourly"
class Sales(Employee):
    def __init__(self, i, n, b):
        Employee.__init__(self, i, n, b)
        self.sold = 0
    def pay(self, month):
        return self.base + self.sold // 20
    def title(self):
        return "sales"
class Lead(Employee):
    def __init__(self, i, n, b, t):
        Employee.__init__(self, i, n, b)
        self.team = t
    def pay(self, month):
        return self.base + self.team * 120
    def title(self):
        return "lead"
class Department:
    def __init__(self, n):
        self.name = n
        self.staff = []
        self.paid = 0
    def hire(self, e):
        self.staff.append(e)
    # Insertion sort by the month's pay, highest first, ties by id.
    def sortByPay(self, month):
        staff = self.staff
        for i in range(1, len(staff)):
            e = staff[i]
            p = e.pay(month)
            j = i - 1
            while j >= 0 and (staff[j].pay(month) < p or (staff[j].pay(month) == p and staff[j].id > e.id)):
                staff[j + 1] = staff[j]
                j -= 1
            staff[j + 1] = e
    def report(self, month):
        self.sortByPay(month)
        out = "== " + self.name + "\n"
        total = 0
        for i in range(len(self.staff)):
            e = self.staff[i]
            e.months += 1
            total += e.pay(month)
            if i < 3:
                out += e.slip(month) + "\n"
        self.paid += total
        return out + "total %d\n" % total
class Company:
    def __init__(self):
        self.byName = {}
        self.names = []
        self.seed = 11
        self.next = 1
    def roll(self, n):
        self.seed = (self.seed * 75 + 74) % 65537
        return self.seed % n
    def dept(self, n):
        d = self.byName.get(n)
        if d is None:
            d = Department(n)
            self.byName[n] = d
            self.names.append(n)
        return d
    def make(self, kind):
        i = self.next
        self.next += 1
        n = "emp" + str(i)
        if kind == 0:
            return Hourly(i, n, 18 + self.roll(10))
        if kind == 1:
            return Sales(i, n, 2000 + self.roll(500))
        if kind == 2:
            b = 4000 + self.roll(900)
            return Lead(i, n, b, 3 + self.roll(6))
        return Employee(i, n, 3000 + self.roll(800))
    # Sales are made, and the best-selling salespeople become leads: the
    # old object leaves the department and a new one takes its place.
    def month(self, m):
        for k in range(len(self.names)):
            d = self.byName[self.names[k]]
            for i in range(len(d.staff)):
                e = d.staff[i]
                if e.title() == "sales":
                    e.sold += 1000 + self.roll(9000)
                    if e.sold > 90000:
                        d.staff[i] = Lead(e.id, e.name, e.base + 500, 2)
c = Company()
depts = ["tools", "garden", "kitchen", "lights", "paint", "floors"]
for i in range(2400):
    c.dept(depts[i % 6]).hire(c.make(c.roll(4)))
check = 0
for m in range(120):
    c.month(m)
    for k in range(len(c.names)):
        r = c.byName[c.names[k]].report(m)
        check = (check * 31 + len(r) + ord(r[5])) % 1000003
        if m % 60 == 0 and k < 2:
            sys.stdout.write(r)
for k in range(len(c.names)):
    d = c.byName[c.names[k]]
    check = (check * 31 + d.paid % 1000003) % 1000003
print("check %d" % check)
