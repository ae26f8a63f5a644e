-- A JSON reader written in the script: a parser object walks the text
-- char by char into a tree of value objects (objects keep their keys and
-- values in member arrays, arrays their items), then the tree is queried,
-- changed and its items written back out as text, each parsed again.
local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end
local JValue = class(nil)
function JValue.new() return setmetatable({}, JValue) end
function JValue:kind() return 0 end
function JValue:write() return "null" end
function JValue:sum() return 0 end
local JNum = class(JValue)
function JNum.new(x) return setmetatable({v = x}, JNum) end
function JNum:kind() return 1 end
function JNum:write() return tostring(self.v) end
function JNum:sum() return self.v end
local JStr = class(JValue)
function JStr.new(x) return setmetatable({s = x}, JStr) end
function JStr:kind() return 2 end
function JStr:write() return "\"" .. self.s .. "\"" end
function JStr:sum() return #self.s end
local JArr = class(JValue)
function JArr.new() return setmetatable({items = {}}, JArr) end
function JArr:kind() return 3 end
function JArr:write()
  local out = "["
  for i = 1, #self.items do
    if i > 1 then out = out .. "," end
    out = out .. self.items[i]:write()
  end
  return out .. "]"
end
function JArr:sum()
  local t = 0
  for i = 1, #self.items do t = t + self.items[i]:sum() end
  return t
end
local JObj = class(JValue)
function JObj.new() return setmetatable({keys = {}, values = {}}, JObj) end
function JObj:kind() return 4 end
function JObj:get(k)
  for i = 1, #self.keys do
    if self.keys[i] == k then return self.values[i] end
  end
  return nil
end
function JObj:put(k, v)
  for i = 1, #self.keys do
    if self.keys[i] == k then
      self.values[i] = v
      return
    end
  end
  self.keys[#self.keys + 1] = k
  self.values[#self.values + 1] = v
end
function JObj:write()
  local out = "{"
  for i = 1, #self.keys do
    if i > 1 then out = out .. "," end
    out = out .. "\"" .. self.keys[i] .. "\":" .. self.values[i]:write()
  end
  return out .. "}"
end
function JObj:sum()
  local t = 0
  for i = 1, #self.values do t = t + self.values[i]:sum() end
  return t
end
local Parser = class(nil)
function Parser.new(t) return setmetatable({text = t, at = 0, n = #t}, Parser) end
function Parser:skip()
  while self.at < self.n and (string.byte(self.text, self.at + 1) == 32 or string.byte(self.text, self.at + 1) == 10) do self.at = self.at + 1 end
end
function Parser:value()
  self:skip()
  local c = string.byte(self.text, self.at + 1)
  if c == 123 then return self:object() end
  if c == 91 then return self:array() end
  if c == 34 then return JStr.new(self:str()) end
  if c == 110 then
    self.at = self.at + 4
    return JValue.new()
  end
  return self:number()
end
function Parser:str()
  self.at = self.at + 1
  local begin = self.at
  while string.byte(self.text, self.at + 1) ~= 34 do self.at = self.at + 1 end
  local s = string.sub(self.text, begin + 1, self.at)
  self.at = self.at + 1
  return s
end
function Parser:number()
  local sign = 1
  if string.byte(self.text, self.at + 1) == 45 then
    sign = -1
    self.at = self.at + 1
  end
  local v = 0
  while self.at < self.n and string.byte(self.text, self.at + 1) >= 48 and string.byte(self.text, self.at + 1) <= 57 do
    v = v * 10 + string.byte(self.text, self.at + 1) - 48
    self.at = self.at + 1
  end
  return JNum.new(sign * v)
end
function Parser:array()
  local a = JArr.new()
  self.at = self.at + 1
  self:skip()
  if string.byte(self.text, self.at + 1) == 93 then
    self.at = self.at + 1
    return a
  end
  while true do
    a.items[#a.items + 1] = self:value()
    self:skip()
    if string.byte(self.text, self.at + 1) == 44 then
      self.at = self.at + 1
    else
      self.at = self.at + 1
      return a
    end
  end
end
function Parser:object()
  local o = JObj.new()
  self.at = self.at + 1
  self:skip()
  if string.byte(self.text, self.at + 1) == 125 then
    self.at = self.at + 1
    return o
  end
  while true do
    self:skip()
    local k = self:str()
    self:skip()
    self.at = self.at + 1
    o:put(k, self:value())
    self:skip()
    if string.byte(self.text, self.at + 1) == 44 then
      self.at = self.at + 1
    else
      self.at = self.at + 1
      return o
    end
  end
end
local function record(i)
  return "{\"id\": " .. i .. ", \"name\": \"item" .. (i % 977) .. "\", \"price\": " .. (i % 101 - 50) ..
         ", \"tags\": [\"a\", \"bc\", null], \"dims\": {\"w\": " .. (i % 7) .. ", \"h\": " .. (i % 13) .. "}}"
end
local parts = {}
for i = 0, 2999 do parts[#parts + 1] = record(i) end
local text = "{\"items\": [" .. table.concat(parts, ",\n ") .. "], \"count\": 3000}"
local check = 0
for round = 0, 5 do
  local p = Parser.new(text)
  local doc = p:value()
  local items = doc:get("items")
  local priced = 0
  for i = 1, #items.items do
    local item = items.items[i]
    local price = item:get("price")
    if price.v > 0 then priced = priced + 1 end
    price.v = price.v + round
    local dims = item:get("dims")
    dims:put("d", JNum.new((i - 1) % 5))
  end
  -- Each item written out and read back on its own.
  local length = 0
  local total = 0
  for i = 1, #items.items do
    local out = items.items[i]:write()
    length = length + #out
    local again = Parser.new(out)
    total = (total + again:value():sum()) % 1000003
  end
  check = (check * 31 + total + length + priced) % 1000003
  if round == 0 then print(string.format("%d %d %d %s", length, priced, total, items.items[8]:write())) end
end
print(string.format("check %d", check))
