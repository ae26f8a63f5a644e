local Order = {}
Order.__index = Order
function Order.new(i, s, t, b, p, q)
  return setmetatable({id = i, symbol = s, trader = t, buy = b, price = p, qty = q, live = true}, Order)
end

local Trader = {}
Trader.__index = Trader
function Trader.new(i) return setmetatable({id = i, bought = 0, sold = 0, fills = 0}, Trader) end

local Level = {}
Level.__index = Level
function Level.new(p) return setmetatable({price = p, queue = {}, head = 1, volume = 0}, Level) end
function Level:push(o)
  self.queue[#self.queue + 1] = o
  self.volume = self.volume + o.qty
end
function Level:front()
  local queue = self.queue
  local head = self.head
  while head <= #queue and not queue[head].live do head = head + 1 end
  if head > 33 and (head - 1) * 2 > #queue then
    local n = #queue
    local k = 0
    for i = head, n do
      k = k + 1
      queue[k] = queue[i]
    end
    for i = n, k + 1, -1 do queue[i] = nil end
    head = 1
  end
  self.head = head
  return queue[head]
end

local Side = {}
Side.__index = Side
function Side.new(b) return setmetatable({buy = b, levels = {}}, Side) end
function Side:better(a, b)
  if self.buy then return a > b end
  return a < b
end
function Side:at(price)
  local levels = self.levels
  local i = 1
  while i <= #levels and self:better(levels[i].price, price) do i = i + 1 end
  if i <= #levels and levels[i].price == price then return levels[i] end
  local l = Level.new(price)
  table.insert(levels, i, l)
  return l
end
function Side:find(price)
  for _, l in ipairs(self.levels) do
    if l.price == price then return l end
  end
  return nil
end
function Side:best()
  local levels = self.levels
  while #levels > 0 and levels[1].volume == 0 do table.remove(levels, 1) end
  return levels[1]
end
function Side:depth()
  local n = 0
  for _, l in ipairs(self.levels) do n = n + l.volume end
  return n
end

local Book = {}
Book.__index = Book
function Book.new(s, p)
  return setmetatable({symbol = s, bids = Side.new(true), asks = Side.new(false), lastPrice = p, volume = 0, trades = 0, notional = 0}, Book)
end
function Book:match(o, ex)
  local other = o.buy and self.asks or self.bids
  local left = o.qty
  while left > 0 do
    local l = other:best()
    if l == nil then break end
    if o.buy and l.price > o.price then break end
    if not o.buy and l.price < o.price then break end
    local maker = l:front()
    local fill = left
    if maker.qty < fill then fill = maker.qty end
    maker.qty = maker.qty - fill
    l.volume = l.volume - fill
    left = left - fill
    if maker.qty == 0 then ex:retire(maker) end
    if o.buy then ex:settle(o.trader, maker.trader, fill)
    else ex:settle(maker.trader, o.trader, fill) end
    self.lastPrice = l.price
    self.volume = self.volume + fill
    self.trades = self.trades + 1
    self.notional = self.notional + fill * l.price
  end
  return left
end
function Book:rest(o)
  if o.buy then self.bids:at(o.price):push(o)
  else self.asks:at(o.price):push(o) end
end
function Book:cancel(o)
  local l = o.buy and self.bids:find(o.price) or self.asks:find(o.price)
  l.volume = l.volume - o.qty
  o.live = false
end

local Exchange = {}
Exchange.__index = Exchange
function Exchange.new(n)
  local ex = setmetatable({books = {}, live = {}, liveCount = 0, traders = {}, cancels = 0}, Exchange)
  for i = 0, n - 1 do ex.traders[i + 1] = Trader.new(i) end
  return ex
end
function Exchange:list(symbol, price) self.books[symbol] = Book.new(symbol, price) end
function Exchange:limit(o)
  local b = self.books[o.symbol]
  o.qty = b:match(o, self)
  if o.qty > 0 then
    b:rest(o)
    self.live[o.id] = o
    self.liveCount = self.liveCount + 1
  end
end
function Exchange:market(o)
  if o.buy then o.price = 1000000 else o.price = 0 end
  self.books[o.symbol]:match(o, self)
end
function Exchange:cancel(id)
  local o = self.live[id]
  if o == nil then return end
  self.books[o.symbol]:cancel(o)
  self.live[id] = nil
  self.liveCount = self.liveCount - 1
  self.cancels = self.cancels + 1
end
function Exchange:retire(o)
  o.live = false
  self.live[o.id] = nil
  self.liveCount = self.liveCount - 1
end
function Exchange:settle(buyer, seller, qty)
  local b = self.traders[buyer + 1]
  local s = self.traders[seller + 1]
  b.bought = b.bought + qty
  b.fills = b.fills + 1
  s.sold = s.sold + qty
  s.fills = s.fills + 1
end

local seed = 13
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local count = 40
local ex = Exchange.new(300)
local symbols = {}
local mids = {}
for i = 1, count do
  local s = "T" .. (100 + (i - 1) * 7)
  symbols[i] = s
  mids[i] = 200 + rand(800)
  ex:list(s, mids[i])
end
local nextId = 1
for step = 0, 249999 do
  local which = rand(count) + 1
  local symbol = symbols[which]
  local m = mids[which] + rand(3) - 1
  if m < 50 then m = 50 end
  mids[which] = m
  local kind = rand(20)
  if kind < 3 then
    ex:cancel(nextId - 1 - rand(3000))
  else
    local trader = rand(300)
    local buy = rand(2) == 1
    local qty = 1 + rand(100)
    local price = m - 6 + rand(12)
    if buy then price = m - 5 + rand(12) end
    local o = Order.new(nextId, symbol, trader, buy, price, qty)
    nextId = nextId + 1
    if kind == 3 then ex:market(o) else ex:limit(o) end
  end
end
local trades, volume, notional, resting, books = 0, 0, 0, 0, 0
for i = 1, count do
  local b = ex.books[symbols[i]]
  trades = trades + b.trades
  volume = volume + b.volume
  notional = notional + b.notional
  resting = resting + b.bids:depth() + b.asks:depth()
  books = (books * 31 + b.lastPrice * 7 + #b.bids.levels + #b.asks.levels) % 1000003
end
local accounts = 0
for _, t in ipairs(ex.traders) do
  accounts = (accounts * 17 + t.bought * 3 + t.sold + t.fills) % 1000003
end
local first = ex.books[symbols[1]]
local bid = first.bids:best()
local ask = first.asks:best()
print(string.format("%d %d %d %d %d", nextId - 1, trades, volume, notional, ex.cancels))
print(string.format("%d %d %d %d %d %d", ex.liveCount, resting, bid.price, ask.price, books, accounts))
