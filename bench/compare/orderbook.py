class Order:
    __slots__ = ("id", "symbol", "trader", "buy", "price", "qty", "live")
    def __init__(self, i, s, t, b, p, q):
        self.id = i; self.symbol = s; self.trader = t; self.buy = b
        self.price = p; self.qty = q; self.live = True

class Trader:
    __slots__ = ("id", "bought", "sold", "fills")
    def __init__(self, i):
        self.id = i; self.bought = 0; self.sold = 0; self.fills = 0

class Level:
    __slots__ = ("price", "queue", "head", "volume")
    def __init__(self, p):
        self.price = p; self.queue = []; self.head = 0; self.volume = 0
    def push(self, o):
        self.queue.append(o)
        self.volume += o.qty
    def front(self):
        queue = self.queue
        head = self.head
        while head < len(queue) and not queue[head].live:
            head += 1
        if head > 32 and head * 2 > len(queue):
            del queue[:head]
            head = 0
        self.head = head
        if head == len(queue):
            return None
        return queue[head]

class Side:
    __slots__ = ("buy", "levels")
    def __init__(self, b):
        self.buy = b
        self.levels = []
    def better(self, a, b):
        if self.buy:
            return a > b
        return a < b
    def at(self, price):
        levels = self.levels
        i = 0
        while i < len(levels) and self.better(levels[i].price, price):
            i += 1
        if i < len(levels) and levels[i].price == price:
            return levels[i]
        l = Level(price)
        levels.insert(i, l)
        return l
    def find(self, price):
        for l in self.levels:
            if l.price == price:
                return l
        return None
    def best(self):
        levels = self.levels
        while levels and levels[0].volume == 0:
            levels.pop(0)
        return levels[0] if levels else None
    def depth(self):
        return sum(l.volume for l in self.levels)

class Book:
    def __init__(self, s, p):
        self.symbol = s
        self.bids = Side(True)
        self.asks = Side(False)
        self.last_price = p
        self.volume = 0
        self.trades = 0
        self.notional = 0
    def match(self, o, ex):
        other = self.asks if o.buy else self.bids
        left = o.qty
        while left > 0:
            l = other.best()
            if l is None:
                break
            if o.buy and l.price > o.price:
                break
            if not o.buy and l.price < o.price:
                break
            maker = l.front()
            fill = min(left, maker.qty)
            maker.qty -= fill
            l.volume -= fill
            left -= fill
            if maker.qty == 0:
                ex.retire(maker)
            if o.buy:
                ex.settle(o.trader, maker.trader, fill)
            else:
                ex.settle(maker.trader, o.trader, fill)
            self.last_price = l.price
            self.volume += fill
            self.trades += 1
            self.notional += fill * l.price
        return left
    def rest(self, o):
        if o.buy:
            self.bids.at(o.price).push(o)
        else:
            self.asks.at(o.price).push(o)
    def cancel(self, o):
        l = self.bids.find(o.price) if o.buy else self.asks.find(o.price)
        l.volume -= o.qty
        o.live = False

class Exchange:
    def __init__(self, n):
        self.books = {}
        self.live = {}
        self.traders = [Trader(i) for i in range(n)]
        self.cancels = 0
    def list(self, symbol, price):
        self.books[symbol] = Book(symbol, price)
    def limit(self, o):
        b = self.books[o.symbol]
        o.qty = b.match(o, self)
        if o.qty > 0:
            b.rest(o)
            self.live[o.id] = o
    def market(self, o):
        o.price = 1000000 if o.buy else 0
        self.books[o.symbol].match(o, self)
    def cancel(self, i):
        o = self.live.get(i)
        if o is None:
            return
        self.books[o.symbol].cancel(o)
        del self.live[i]
        self.cancels += 1
    def retire(self, o):
        o.live = False
        del self.live[o.id]
    def settle(self, buyer, seller, qty):
        b = self.traders[buyer]
        s = self.traders[seller]
        b.bought += qty
        b.fills += 1
        s.sold += qty
        s.fills += 1

seed = 13
def rand(n):
    global seed
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n

def main():
    count = 40
    ex = Exchange(300)
    symbols = []
    mids = []
    for i in range(count):
        s = "T" + str(100 + i * 7)
        symbols.append(s)
        mids.append(200 + rand(800))
        ex.list(s, mids[i])
    next_id = 1
    for step in range(250000):
        which = rand(count)
        symbol = symbols[which]
        m = mids[which] + rand(3) - 1
        if m < 50:
            m = 50
        mids[which] = m
        kind = rand(20)
        if kind < 3:
            ex.cancel(next_id - 1 - rand(3000))
            continue
        trader = rand(300)
        buy = rand(2) == 1
        qty = 1 + rand(100)
        price = m - 6 + rand(12)
        if buy:
            price = m - 5 + rand(12)
        o = Order(next_id, symbol, trader, buy, price, qty)
        next_id += 1
        if kind == 3:
            ex.market(o)
        else:
            ex.limit(o)
    trades = volume = notional = resting = books = 0
    for s in symbols:
        b = ex.books[s]
        trades += b.trades
        volume += b.volume
        notional += b.notional
        resting += b.bids.depth() + b.asks.depth()
        books = (books * 31 + b.last_price * 7 + len(b.bids.levels) + len(b.asks.levels)) % 1000003
    accounts = 0
    for t in ex.traders:
        accounts = (accounts * 17 + t.bought * 3 + t.sold + t.fills) % 1000003
    first = ex.books[symbols[0]]
    bid = first.bids.best()
    ask = first.asks.best()
    print("%d %d %d %d %d" % (next_id - 1, trades, volume, notional, ex.cancels))
    print("%d %d %d %d %d %d" % (len(ex.live), resting, bid.price, ask.price, books, accounts))

main()
