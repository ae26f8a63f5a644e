-- Accounts of three kinds under a bank that keeps them by number; transfers
-- are logged as objects, month ends charge fees and pay interest by virtual
-- methods, and a report names the largest account.
local Transaction = {}
Transaction.__index = Transaction
function Transaction.new(f, t, a, m) return setmetatable({from = f, to = t, amount = a, memo = m}, Transaction) end
local Account = {}
Account.__index = Account
function Account.init(self, n, o, b) self.number = n; self.owner = o; self.balance = b; self.count = 0 end
function Account:fee() return 2 end
function Account:interest() return 0 end
function Account:kind() return "basic" end
function Account:withdraw(amount)
  if amount > self.balance then return 0 end
  self.balance = self.balance - amount
  self.count = self.count + 1
  return 1
end
function Account:deposit(amount)
  self.balance = self.balance + amount
  self.count = self.count + 1
end
function Account:monthEnd()
  self.balance = self.balance + self:interest()
  local f = self:fee()
  if self.balance >= f then self.balance = self.balance - f end
  self.count = 0
end
local Checking = setmetatable({}, {__index = Account})
Checking.__index = Checking
function Checking.new(n, o, b)
  local a = setmetatable({}, Checking); Account.init(a, n, o, b); a.overdraft = 100; return a
end
function Checking:fee() if self.count > 20 then return 5 else return 1 end end
function Checking:kind() return "checking" end
local Savings = setmetatable({}, {__index = Account})
Savings.__index = Savings
function Savings.init(a, n, o, b, r) Account.init(a, n, o, b); a.rate = r end
function Savings.new(n, o, b, r) local a = setmetatable({}, Savings); Savings.init(a, n, o, b, r); return a end
function Savings:fee() return 0 end
function Savings:interest() return self.balance * self.rate // 1200 end
function Savings:kind() return "savings" end
local Premium = setmetatable({}, {__index = Savings})
Premium.__index = Premium
function Premium.new(n, o, b) local a = setmetatable({}, Premium); Savings.init(a, n, o, b, 5); return a end
function Premium:fee() if self.balance < 10000 then return 10 else return 0 end end
function Premium:kind() return "premium" end
local Bank = {}
Bank.__index = Bank
function Bank.new() return setmetatable({accounts = {}, numbers = {}, log = {}, failed = 0}, Bank) end
function Bank:open(a) self.accounts[a.number] = a; self.numbers[#self.numbers + 1] = a.number end
function Bank:transfer(from, to, amount)
  local a = self.accounts[from]
  local b = self.accounts[to]
  if a == nil or b == nil or a:withdraw(amount) == 0 then
    self.failed = self.failed + 1
    return 0
  end
  b:deposit(amount)
  self.log[#self.log + 1] = Transaction.new(from, to, amount, "t")
  return 1
end
function Bank:monthEnd()
  for i = 1, #self.numbers do self.accounts[self.numbers[i]]:monthEnd() end
  self.log = {}
end
function Bank:total()
  local sum = 0
  for i = 1, #self.numbers do sum = sum + self.accounts[self.numbers[i]].balance end
  return sum
end
function Bank:richest()
  local best = nil
  for i = 1, #self.numbers do
    local a = self.accounts[self.numbers[i]]
    if best == nil or a.balance > best.balance then best = a end
  end
  return best.owner .. " " .. best:kind() .. " " .. tostring(best.balance)
end
local seed = 12345
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end
local bank = Bank.new()
local n = 2000
for i = 0, n - 1 do
  local number = 1000 + i * 7
  local owner = "owner" .. tostring(i)
  local k = rand(3)
  if k == 0 then bank:open(Checking.new(number, owner, 500 + rand(1000)))
  elseif k == 1 then bank:open(Savings.new(number, owner, 1000 + rand(5000), 2))
  else bank:open(Premium.new(number, owner, 5000 + rand(20000))) end
end
local done = 0
for month = 0, 23 do
  for t = 0, 11999 do
    local from = 1000 + rand(n + 10) * 7
    local to = 1000 + rand(n) * 7
    done = done + bank:transfer(from, to, 1 + rand(300))
  end
  bank:monthEnd()
end
print(string.format("%d %d %d %s", done, bank.failed, bank:total(), bank:richest()))
