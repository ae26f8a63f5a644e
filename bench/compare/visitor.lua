local Num = {}; Num.__index = Num
function Num.new(x) return setmetatable({v = x}, Num) end
function Num:eval() return self.v end
function Num:size() return 1 end
local Add = {}; Add.__index = Add
function Add.new(x, y) return setmetatable({a = x, b = y}, Add) end
function Add:eval() return (self.a:eval() + self.b:eval()) % 10007 end
function Add:size() return 1 + self.a:size() + self.b:size() end
local Mul = {}; Mul.__index = Mul
function Mul.new(x, y) return setmetatable({a = x, b = y}, Mul) end
function Mul:eval() return (self.a:eval() * self.b:eval()) % 10007 end
function Mul:size() return 1 + self.a:size() + self.b:size() end
local function build(depth, seed)
  if depth == 0 then return Num.new(seed % 10) end
  if seed % 3 == 0 then return Mul.new(build(depth - 1, (seed * 7 + 1) % 100003), build(depth - 1, (seed * 3 + 2) % 100003)) end
  return Add.new(build(depth - 1, (seed * 5 + 3) % 100003), build(depth - 1, seed + 4))
end
local total = 0
for round = 0, 119 do
  local e = build(12, round)
  total = (total + e:eval() + e:size()) % 1000000007
end
print(total)
