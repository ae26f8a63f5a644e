-- Lazy pipelines of iterator objects: a source over a range or over a list
-- object, then stages that map, filter, take and pair values, each stage an
-- object that pulls from the one below it through virtual hasNext/next
-- calls. Each round builds new pipelines and drains them into sums.
local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end
local Source = class(nil)
function Source:hasNext() return false end
function Source:next() return 0 end
local Range = class(Source)
function Range.new(a, b, s) return setmetatable({at = a, ["end"] = b, step = s}, Range) end
function Range:hasNext() return self.at < self["end"] end
function Range:next()
  local v = self.at
  self.at = self.at + self.step
  return v
end
local IntList = class(nil)
function IntList.new() return setmetatable({items = {}}, IntList) end
function IntList:add(v) self.items[#self.items + 1] = v end
function IntList:size() return #self.items end
function IntList:get(i) return self.items[i + 1] end
local ListSource = class(Source)
function ListSource.new(l) return setmetatable({list = l, i = 0}, ListSource) end
function ListSource:hasNext() return self.i < self.list:size() end
function ListSource:next()
  local v = self.list:get(self.i)
  self.i = self.i + 1
  return v
end
local Stage = class(Source)
function Stage:hasNext() return self.inner:hasNext() end
function Stage:next() return self.inner:next() end
local Scale = class(Stage)
function Scale.new(s, b, p) return setmetatable({inner = s, by = b, plus = p}, Scale) end
function Scale:next() return self.inner:next() * self.by + self.plus end
-- Keeps the values whose remainder by m is r; it reads one ahead.
local Keep = class(Stage)
function Keep.new(s, m, r) return setmetatable({inner = s, m = m, r = r, ready = false, value = 0}, Keep) end
function Keep:hasNext()
  while not self.ready and self.inner:hasNext() do
    local v = self.inner:next()
    if v % self.m == self.r then
      self.value = v
      self.ready = true
    end
  end
  return self.ready
end
function Keep:next()
  self:hasNext()
  self.ready = false
  return self.value
end
local Take = class(Stage)
function Take.new(s, n) return setmetatable({inner = s, left = n}, Take) end
function Take:hasNext() return self.left > 0 and self.inner:hasNext() end
function Take:next()
  self.left = self.left - 1
  return self.inner:next()
end
-- Pairs two sources value by value into a * 3 + b, until either ends.
local Zip = class(Source)
function Zip.new(x, y) return setmetatable({a = x, b = y}, Zip) end
function Zip:hasNext() return self.a:hasNext() and self.b:hasNext() end
function Zip:next() return self.a:next() * 3 + self.b:next() end
local function drain(s)
  local sum, count = 0, 0
  while s:hasNext() do
    sum = (sum + s:next()) % 1000003
    count = count + 1
  end
  return sum * 10 + count % 10
end
local squares = IntList.new()
for i = 0, 499 do squares:add(i * i % 977) end
local check = 0
for round = 0, 299 do
  local a = Keep.new(Scale.new(Range.new(0, 3000, 1), 3, round), 7, round % 7)
  local b = Take.new(Scale.new(ListSource.new(squares), 2, 1), 400)
  local z = Zip.new(Keep.new(Range.new(round, 20000, 3), 2, 0), ListSource.new(squares))
  local r = drain(a) + drain(b) * 7 + drain(z) * 13
  check = (check * 31 + r) % 1000003
  if round % 100 == 0 then print(string.format("round %d: %d", round, r)) end
end
print(string.format("check %d", check))
