# Accounts of three kinds under a bank that keeps them by number; transfers
# are logged as objects, month ends charge fees and pay interest by virtual
# methods, and a report names the largest account.


class Transaction:
    def __init__(self, f, t, a, m):
        self.frm = f
        self.to = t
        self.amount = a
        self.memo = m


class Account:
    def __init__(self, n, o, b):
        self.number = n
        self.owner = o
        self.balance = b
        self.count = 0

    def fee(self):
        return 2

    def interest(self):
        return 0

    def kind(self):
        return "basic"

    def withdraw(self, amount):
        if amount > self.balance:
            return 0
        self.balance -= amount
        self.count += 1
        return 1

    def deposit(self, amount):
        self.balance += amount
        self.count += 1

    def month_end(self):
        self.balance += self.interest()
        f = self.fee()
        if self.balance >= f:
            self.balance -= f
        self.count = 0


class Checking(Account):
    def __init__(self, n, o, b):
        Account.__init__(self, n, o, b)
        self.overdraft = 100

    def fee(self):
        return 5 if self.count > 20 else 1

    def kind(self):
        return "checking"


class Savings(Account):
    def __init__(self, n, o, b, r):
        Account.__init__(self, n, o, b)
        self.rate = r

    def fee(self):
        return 0

    def interest(self):
        return self.balance * self.rate // 1200

    def kind(self):
        return "savings"


class Premium(Savings):
    def __init__(self, n, o, b):
        Savings.__init__(self, n, o, b, 5)

    def fee(self):
        return 10 if self.balance < 10000 else 0

    def kind(self):
        return "premium"


class Bank:
    def __init__(self):
        self.accounts = {}
        self.numbers = []
        self.journal = []
        self.failed = 0

    def open(self, a):
        self.accounts[a.number] = a
        self.numbers.append(a.number)

    def transfer(self, frm, to, amount):
        a = self.accounts.get(frm)
        b = self.accounts.get(to)
        if a is None or b is None or not a.withdraw(amount):
            self.failed += 1
            return 0
        b.deposit(amount)
        self.journal.append(Transaction(frm, to, amount, "t"))
        return 1

    def month_end(self):
        for n in self.numbers:
            self.accounts[n].month_end()
        self.journal = []

    def total(self):
        s = 0
        for n in self.numbers:
            s += self.accounts[n].balance
        return s

    def richest(self):
        best = None
        for n in self.numbers:
            a = self.accounts[n]
            if best is None or a.balance > best.balance:
                best = a
        return best.owner + " " + best.kind() + " " + str(best.balance)


seed = 12345


def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n


def main():
    bank = Bank()
    n = 2000
    for i in range(n):
        number = 1000 + i * 7
        owner = "owner" + str(i)
        k = rand(3)
        if k == 0:
            bank.open(Checking(number, owner, 500 + rand(1000)))
        elif k == 1:
            bank.open(Savings(number, owner, 1000 + rand(5000), 2))
        else:
            bank.open(Premium(number, owner, 5000 + rand(20000)))
    done = 0
    for month in range(24):
        for t in range(12000):
            frm = 1000 + rand(n + 10) * 7
            to = 1000 + rand(n) * 7
            done += bank.transfer(frm, to, 1 + rand(300))
        bank.month_end()
    print("%d %d %d %s" % (done, bank.failed, bank.total(), bank.richest()))


main()
