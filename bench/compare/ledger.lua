local Account = {}
Account.__index = Account
function Account.new(n, amount)
  return setmetatable({name = n, opening = amount, balance = amount, fees = 0, moves = 0, replayed = 0}, Account)
end

local Transaction = {}
Transaction.__index = Transaction
function Transaction.new(a, b, sum, d) return setmetatable({from = a, to = b, amount = sum, day = d}, Transaction) end

local Ledger = {}
Ledger.__index = Ledger
function Ledger.new() return setmetatable({accounts = {}, history = {}, rejected = 0, unknown = 0}, Ledger) end
function Ledger:open(name, amount) self.accounts[name] = Account.new(name, amount) end
function Ledger:transfer(from, to, amount, day)
  local a = self.accounts[from]
  local b = self.accounts[to]
  if a == nil or b == nil then
    self.unknown = self.unknown + 1
    return
  end
  if a.balance < amount or a == b then
    self.rejected = self.rejected + 1
    return
  end
  a.balance = a.balance - amount
  b.balance = b.balance + amount
  a.moves = a.moves + 1
  b.moves = b.moves + 1
  self.history[#self.history + 1] = Transaction.new(a, b, amount, day)
end
function Ledger:chargeFees(threshold, fee)
  local bank = self.accounts["bank"]
  local charged = 0
  for _, a in pairs(self.accounts) do
    if a ~= bank and a.balance < threshold and a.balance >= fee then
      a.balance = a.balance - fee
      a.fees = a.fees + fee
      bank.balance = bank.balance + fee
      charged = charged + 1
    end
  end
  return charged
end
function Ledger:audit()
  for _, a in pairs(self.accounts) do a.replayed = a.opening - a.fees end
  local bank = self.accounts["bank"]
  local fees = 0
  for _, a in pairs(self.accounts) do fees = fees + a.fees end
  bank.replayed = bank.replayed + fees
  local history = self.history
  for i = 1, #history do
    local t = history[i]
    t.from.replayed = t.from.replayed - t.amount
    t.to.replayed = t.to.replayed + t.amount
  end
  local bad = 0
  for _, a in pairs(self.accounts) do if a.replayed ~= a.balance then bad = bad + 1 end end
  return bad
end
function Ledger:total()
  local s = 0
  for _, a in pairs(self.accounts) do s = s + a.balance end
  return s
end

local seed = 43
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end
local function nameOf(i) return "acct" .. i end

local ledger = Ledger.new()
local people = 3000
ledger:open("bank", 0)
for i = 0, people - 1 do ledger:open(nameOf(i), 500 + rand(5000)) end
local charged = 0
for day = 0, 359 do
  for k = 0, 599 do
    local a = rand(people + people // 50)
    local b = rand(people)
    local amount = 1 + rand(400)
    ledger:transfer(nameOf(a), nameOf(b), amount, day)
  end
  if day % 30 == 29 then charged = charged + ledger:chargeFees(300, 5) end
end
local byDay = {}
for d = 1, 30 do byDay[d] = 0 end
local largest = 0
local history = ledger.history
for i = 1, #history do
  local t = history[i]
  byDay[t.day % 30 + 1] = byDay[t.day % 30 + 1] + t.amount
  if t.amount > largest then largest = t.amount end
end
local spread = 0
for d = 1, 30 do spread = (spread * 7 + byDay[d]) % 1000003 end
local richest = ledger.accounts["bank"]
for _, a in pairs(ledger.accounts) do
  if a.balance > richest.balance or (a.balance == richest.balance and a.moves > richest.moves) then richest = a end
end
print(string.format("%d %d %d %d %d", #history, ledger.rejected, ledger.unknown, charged, largest))
print(string.format("%d %d %d %d", ledger:total(), ledger:audit(), ledger.accounts["bank"].balance, spread))
print(string.format("%s %d %d", richest.name, richest.balance, richest.moves))
