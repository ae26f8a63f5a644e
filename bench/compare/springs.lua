-- Cloth of points joined by springs, Verlet steps, vectors as small objects
-- whose methods return new vectors, points read and moved through accessors.
local Vec2 = {}
Vec2.__index = Vec2
function Vec2.new(x, y) return setmetatable({x = x, y = y}, Vec2) end
function Vec2:add(o) return Vec2.new(self.x + o.x, self.y + o.y) end
function Vec2:sub(o) return Vec2.new(self.x - o.x, self.y - o.y) end
function Vec2:scale(k) return Vec2.new(self.x * k, self.y * k) end
function Vec2:length() return math.sqrt(self.x * self.x + self.y * self.y) end
local Point = {}
Point.__index = Point
function Point.new(x, y, p) return setmetatable({pos = Vec2.new(x, y), prev = Vec2.new(x, y), pinned = p}, Point) end
function Point:getPos() return self.pos end
function Point:setPos(p) self.pos = p end
function Point:isPinned() return self.pinned end
function Point:step(gravity)
  if self.pinned ~= 0 then return end
  local velocity = self.pos:sub(self.prev):scale(0.99)
  self.prev = self.pos
  self.pos = self.pos:add(velocity):add(gravity)
end
local Spring = {}
Spring.__index = Spring
function Spring.new(p, q)
  local s = setmetatable({a = p, b = q}, Spring)
  s.rest = q:getPos():sub(p:getPos()):length()
  return s
end
function Spring:solve()
  local a, b = self.a, self.b
  local d = b:getPos():sub(a:getPos())
  local len = d:length()
  if len == 0.0 then return end
  local diff = (len - self.rest) / len * 0.5
  local move = d:scale(diff)
  if a:isPinned() == 0 then a:setPos(a:getPos():add(move)) end
  if b:isPinned() == 0 then b:setPos(b:getPos():sub(move)) end
end
local Cloth = {}
Cloth.__index = Cloth
function Cloth.new(w, h)
  local c = setmetatable({points = {}, springs = {}, w = w, h = h}, Cloth)
  for j = 0, h - 1 do
    for i = 0, w - 1 do
      local pin = 0
      if j == 0 and i % 4 == 0 then pin = 1 end
      c.points[#c.points + 1] = Point.new(i * 10.0, j * 10.0, pin)
    end
  end
  for j = 0, h - 1 do
    for i = 0, w - 1 do
      if i + 1 < w then c.springs[#c.springs + 1] = Spring.new(c:at(i, j), c:at(i + 1, j)) end
      if j + 1 < h then c.springs[#c.springs + 1] = Spring.new(c:at(i, j), c:at(i, j + 1)) end
    end
  end
  return c
end
function Cloth:at(i, j) return self.points[j * self.w + i + 1] end
function Cloth:step(gravity, iterations)
  for i = 1, #self.points do self.points[i]:step(gravity) end
  for k = 1, iterations do
    for s = 1, #self.springs do self.springs[s]:solve() end
  end
end
function Cloth:energy()
  local e = 0.0
  for i = 1, #self.points do e = e + self.points[i]:getPos().y end
  return e
end
local cloth = Cloth.new(24, 16)
local gravity = Vec2.new(0.0, 0.3)
for t = 1, 150 do cloth:step(gravity, 3) end
print(string.format("%.4f", cloth:energy()))
