local V2 = {}
V2.__index = V2
local function new(x, y) return setmetatable({x = x, y = y}, V2) end
V2.__add = function(a, b) return new(a.x + b.x, a.y + b.y) end
V2.__sub = function(a, b) return new(a.x - b.x, a.y - b.y) end
V2.__mul = function(a, k) return new(a.x * k, a.y * k) end
function V2:dot(o) return self.x * o.x + self.y * o.y end
function V2:len2() return self.x * self.x + self.y * self.y end
local p = new(0.0, 0.0)
local v = new(1.0, 0.5)
local c = new(3.0, -2.0)
local acc = 0.0
for i = 0, 399999 do
  local d = c - p
  v = v + d * 0.001
  p = p + v * 0.01
  acc = acc + p:dot(v) * 0.000001 + d:len2() * 0.0000001
end
print(string.format("%.6f %.6f %.6f", p.x, p.y, acc))
