class Account:
    __slots__ = ("name", "opening", "balance", "fees", "moves", "replayed")
    def __init__(self, n, amount):
        self.name = n; self.opening = amount; self.balance = amount
        self.fees = 0; self.moves = 0; self.replayed = 0

class Transaction:
    __slots__ = ("src", "dst", "amount", "day")
    def __init__(self, a, b, total, d):
        self.src = a; self.dst = b; self.amount = total; self.day = d

class Ledger:
    def __init__(self):
        self.accounts = {}
        self.history = []
        self.rejected = 0
        self.unknown = 0
    def open(self, name, amount):
        self.accounts[name] = Account(name, amount)
    def transfer(self, src, dst, amount, day):
        a = self.accounts.get(src)
        b = self.accounts.get(dst)
        if a is None or b is None:
            self.unknown += 1
            return
        if a.balance < amount or a is b:
            self.rejected += 1
            return
        a.balance -= amount
        b.balance += amount
        a.moves += 1
        b.moves += 1
        self.history.append(Transaction(a, b, amount, day))
    def charge_fees(self, threshold, fee):
        bank = self.accounts["bank"]
        charged = 0
        for a in self.accounts.values():
            if a is not bank and a.balance < threshold and a.balance >= fee:
                a.balance -= fee
                a.fees += fee
                bank.balance += fee
                charged += 1
        return charged
    def audit(self):
        for a in self.accounts.values():
            a.replayed = a.opening - a.fees
        bank = self.accounts["bank"]
        fees = 0
        for a in self.accounts.values():
            fees += a.fees
        bank.replayed += fees
        for t in self.history:
            t.src.replayed -= t.amount
            t.dst.replayed += t.amount
        bad = 0
        for a in self.accounts.values():
            if a.replayed != a.balance:
                bad += 1
        return bad
    def total(self):
        s = 0
        for a in self.accounts.values():
            s += a.balance
        return s

seed = 43
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def name_of(i): return "acct" + str(i)

def main():
    ledger = Ledger()
    people = 3000
    ledger.open("bank", 0)
    for i in range(people):
        ledger.open(name_of(i), 500 + rand(5000))
    charged = 0
    for day in range(360):
        for k in range(600):
            a = rand(people + people // 50)
            b = rand(people)
            amount = 1 + rand(400)
            ledger.transfer(name_of(a), name_of(b), amount, day)
        if day % 30 == 29:
            charged += ledger.charge_fees(300, 5)
    by_day = [0] * 30
    largest = 0
    for t in ledger.history:
        by_day[t.day % 30] += t.amount
        if t.amount > largest:
            largest = t.amount
    spread = 0
    for d in range(30):
        spread = (spread * 7 + by_day[d]) % 1000003
    richest = ledger.accounts["bank"]
    for a in ledger.accounts.values():
        if a.balance > richest.balance or (a.balance == richest.balance and a.moves > richest.moves):
            richest = a
    print("%d %d %d %d %d" % (len(ledger.history), ledger.rejected, ledger.unknown, charged, largest))
    print("%d %d %d %d" % (ledger.total(), ledger.audit(), ledger.accounts["bank"].balance, spread))
    print("%s %d %d" % (richest.name, richest.balance, richest.moves))

main()
