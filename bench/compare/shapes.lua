local Shape = {}
Shape.__index = Shape
function Shape:area() return 0.0 end
function Shape:perimeter() return 0.0 end
function Shape:corners() return 0 end
function Shape:scale(k) end

local Circle = setmetatable({}, {__index = Shape})
Circle.__index = Circle
function Circle.new(r) return setmetatable({r = r}, Circle) end
function Circle:area() return 3.141592653589793 * self.r * self.r end
function Circle:perimeter() return 2.0 * 3.141592653589793 * self.r end
function Circle:scale(k) self.r = self.r * k end

local Rect = setmetatable({}, {__index = Shape})
Rect.__index = Rect
function Rect.new(w, h) return setmetatable({w = w, h = h}, Rect) end
function Rect:area() return self.w * self.h end
function Rect:perimeter() return 2.0 * (self.w + self.h) end
function Rect:corners() return 4 end
function Rect:scale(k) self.w = self.w * k; self.h = self.h * k end

local Square = setmetatable({}, {__index = Rect})
Square.__index = Square
function Square.new(side) return setmetatable({w = side, h = side}, Square) end
function Square:perimeter() return 4.0 * self.w end

local Triangle = setmetatable({}, {__index = Shape})
Triangle.__index = Triangle
function Triangle.new(a, b, c) return setmetatable({a = a, b = b, c = c}, Triangle) end
function Triangle:perimeter() return self.a + self.b + self.c end
function Triangle:area()
  local s = (self.a + self.b + self.c) / 2.0
  return math.sqrt(s * (s - self.a) * (s - self.b) * (s - self.c))
end
function Triangle:corners() return 3 end
function Triangle:scale(k) self.a = self.a * k; self.b = self.b * k; self.c = self.c * k end

local seed = 3
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local function make()
  local kind = rand(4)
  if kind == 0 then return Circle.new(1.0 + rand(50) / 10.0) end
  if kind == 1 then
    local w = 1.0 + rand(40)
    return Rect.new(w, 1.0 + rand(30) / 4.0)
  end
  if kind == 2 then return Square.new(0.5 + rand(20)) end
  local x = 2 + rand(20)
  local y = 2 + rand(20)
  local lo = x > y and x - y or y - x
  local z = lo + 1 + rand(x + y - lo - 1)
  return Triangle.new(x + 0.0, y + 0.0, z + 0.0)
end

local areas, perimeters, corners, bigger = 0.0, 0.0, 0, 0
for _ = 1, 30 do
  local scene = {}
  for i = 1, 6000 do scene[i] = make() end
  local largest = 0.0
  for _ = 1, 3 do
    for i = 1, #scene do
      local s = scene[i]
      local a = s:area()
      areas = areas + a
      perimeters = perimeters + s:perimeter()
      corners = corners + s:corners()
      if a > largest then largest = a end
    end
    for i = 1, #scene do
      local s = scene[i]
      if s:area() > s:perimeter() then s:scale(0.5); bigger = bigger + 1
      else s:scale(1.25) end
    end
  end
  for i = 1, #scene, 3 do scene[i] = make() end
  for i = 1, #scene do areas = areas + scene[i]:area() / 1000.0 end
  areas = areas + largest
end
print(string.format("%.6f %.6f %d %d", areas, perimeters, corners, bigger))
