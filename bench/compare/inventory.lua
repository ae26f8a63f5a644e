local Item = {}
Item.__index = Item
function Item.new(i, q, c) return setmetatable({id = i, qty = q, cost = c, age = 0}, Item) end
function Item:init(i, q, c)
  self.id = i; self.qty = q; self.cost = c; self.age = 0
  return self
end
function Item:price() return self.cost + self.cost // 4 end
function Item:tick() self.age = self.age + 1 end
function Item:expired() return self.age >= 30 end
function Item:kind() return 0 end
function Item:stockValue() return self.qty * self:price() end

local Perishable = setmetatable({}, {__index = Item})
Perishable.__index = Perishable
function Perishable:init(i, q, c, l)
  Item.init(self, i, q, c)
  self.life = l
  return self
end
function Perishable.new(i, q, c, l) return setmetatable({}, Perishable):init(i, q, c, l) end
function Perishable:price()
  local p = Item.price(self)
  if self.age * 2 > self.life then return p // 2 end
  return p
end
function Perishable:expired() return self.age >= self.life end
function Perishable:kind() return 1 end

local Produce = setmetatable({}, {__index = Perishable})
Produce.__index = Produce
function Produce.new(i, q, c, l)
  local p = setmetatable({}, Produce):init(i, q, c, l)
  p.bruises = 0
  return p
end
function Produce:price()
  local p = Perishable.price(self) - self.bruises
  if p < 1 then return 1 end
  return p
end
function Produce:tick()
  Perishable.tick(self)
  if self.age % 3 == 0 then self.bruises = self.bruises + 1 end
end
function Produce:kind() return 2 end

local Tool = setmetatable({}, {__index = Item})
Tool.__index = Tool
function Tool:init(i, q, c)
  Item.init(self, i, q, c)
  self.wear = 0
  return self
end
function Tool.new(i, q, c) return setmetatable({}, Tool):init(i, q, c) end
function Tool:price() return self.cost * 2 - self.wear end
function Tool:tick()
  Item.tick(self)
  if self.age % 10 == 0 and self.wear < self.cost then self.wear = self.wear + 1 end
end
function Tool:kind() return 3 end

local PowerTool = setmetatable({}, {__index = Tool})
PowerTool.__index = PowerTool
function PowerTool.new(i, q, c)
  local t = setmetatable({}, PowerTool):init(i, q, c)
  t.charge = 100
  return t
end
function PowerTool:price() return Tool.price(self) + self.charge // 4 end
function PowerTool:tick()
  Tool.tick(self)
  if self.charge > 0 then self.charge = self.charge - 1 end
end
function PowerTool:kind() return 4 end

local seed = 71
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local Warehouse = {}
Warehouse.__index = Warehouse
function Warehouse.new()
  return setmetatable({items = {}, nextId = 0, revenue = 0, sold = 0, wasted = 0, shortOrders = 0}, Warehouse)
end
function Warehouse:make(kind)
  self.nextId = self.nextId + 1
  local q = 5 + rand(40)
  local c = 2 + rand(60)
  if kind == 0 then return Item.new(self.nextId, q, c) end
  if kind == 1 then return Perishable.new(self.nextId, q, c, 5 + rand(20)) end
  if kind == 2 then return Produce.new(self.nextId, q, c, 3 + rand(10)) end
  if kind == 3 then return Tool.new(self.nextId, q, c) end
  return PowerTool.new(self.nextId, q, c)
end
function Warehouse:restock(count)
  local items = self.items
  for i = 1, count do items[#items + 1] = self:make(rand(5)) end
end
function Warehouse:order(want)
  local items = self.items
  if #items == 0 then return end
  local it = items[rand(#items) + 1]
  local take = want
  if take > it.qty then
    take = it.qty
    self.shortOrders = self.shortOrders + 1
  end
  it.qty = it.qty - take
  self.sold = self.sold + take
  self.revenue = (self.revenue + take * it:price()) % 1000000007
end
function Warehouse:endOfDay()
  local items = self.items
  local n = #items
  for i = 1, n do items[i]:tick() end
  local kept = 0
  for i = 1, n do
    local it = items[i]
    if it:expired() then self.wasted = self.wasted + it.qty
    elseif it.qty > 0 then
      kept = kept + 1
      items[kept] = it
    end
  end
  for i = n, kept + 1, -1 do items[i] = nil end
end
function Warehouse:value()
  local v = 0
  local items = self.items
  for i = 1, #items do v = (v + items[i]:stockValue()) % 1000000007 end
  return v
end
function Warehouse:count(kind)
  local n = 0
  local items = self.items
  for i = 1, #items do if items[i]:kind() == kind then n = n + 1 end end
  return n
end

local w = Warehouse.new()
w:restock(1000)
for day = 1, 120 do
  w:restock(300 + rand(100))
  for k = 0, 999 do w:order(1 + rand(8)) end
  w:endOfDay()
  if day % 20 == 0 then
    print(string.format("day %d: %d items (%d %d %d %d %d) value %d", day, #w.items, w:count(0), w:count(1),
      w:count(2), w:count(3), w:count(4), w:value()))
  end
end
print(string.format("%d %d %d %d %d", w.nextId, w.sold, w.wasted, w.shortOrders, w.revenue))
