local Point = {}
Point.__index = Point
function Point.new(x, y, i) return setmetatable({x = x, y = y, id = i}, Point) end

local Hits = {}
Hits.__index = Hits
function Hits.new() return setmetatable({count = 0, sum = 0, visited = 0}, Hits) end

local Quad = {}
Quad.__index = Quad
function Quad.new(ax, ay, bx, by)
  return setmetatable({x0 = ax, y0 = ay, x1 = bx, y1 = by, points = {}, kids = {}}, Quad)
end
function Quad:insert(p)
  if #self.kids > 0 then
    self:child(p):insert(p)
    return
  end
  local points = self.points
  points[#points + 1] = p
  if #points > 8 and self.x1 - self.x0 > 0.001 then self:split() end
end
function Quad:child(p)
  local mx = (self.x0 + self.x1) * 0.5
  local my = (self.y0 + self.y1) * 0.5
  local k = 1
  if p.x >= mx then k = k + 1 end
  if p.y >= my then k = k + 2 end
  return self.kids[k]
end
function Quad:split()
  local x0, y0, x1, y1 = self.x0, self.y0, self.x1, self.y1
  local mx = (x0 + x1) * 0.5
  local my = (y0 + y1) * 0.5
  local kids = self.kids
  kids[1] = Quad.new(x0, y0, mx, my)
  kids[2] = Quad.new(mx, y0, x1, my)
  kids[3] = Quad.new(x0, my, mx, y1)
  kids[4] = Quad.new(mx, my, x1, y1)
  local points = self.points
  for i = 1, #points do self:child(points[i]):insert(points[i]) end
  self.points = {}
end
function Quad:query(ax, ay, bx, by, h)
  if ax > self.x1 or bx < self.x0 or ay > self.y1 or by < self.y0 then return end
  h.visited = h.visited + 1
  local kids = self.kids
  if #kids > 0 then
    for i = 1, 4 do kids[i]:query(ax, ay, bx, by, h) end
    return
  end
  local points = self.points
  for i = 1, #points do
    local p = points[i]
    if p.x >= ax and p.x <= bx and p.y >= ay and p.y <= by then
      h.count = h.count + 1
      h.sum = (h.sum + p.id) % 1000003
    end
  end
end
function Quad:depth()
  local d = 0
  for i = 1, #self.kids do
    local k = self.kids[i]:depth()
    if k > d then d = k end
  end
  return d + 1
end

local seed = 53
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local pts = {}
for i = 0, 19999 do
  if i % 2 == 0 then
    local c = rand(8)
    local x = (c * 113 % 900 + rand(100)) / 1000.0
    local y = (c * 271 % 900 + rand(100)) / 1000.0
    pts[#pts + 1] = Point.new(x, y, i)
  else
    local x = rand(100000) / 100000.0
    local y = rand(100000) / 100000.0
    pts[#pts + 1] = Point.new(x, y, i)
  end
end
local check = 0
for round = 0, 3 do
  local root = Quad.new(0.0, 0.0, 1.0, 1.0)
  for i = 1, #pts do root:insert(pts[i]) end
  local h = Hits.new()
  for q = 0, 5999 do
    local ax = rand(1000) / 1000.0
    local ay = rand(1000) / 1000.0
    local w = (1 + rand(60)) / 1000.0
    local hgt = (1 + rand(60)) / 1000.0
    root:query(ax, ay, ax + w, ay + hgt, h)
  end
  print(string.format("%d %d %d %d %d", round, root:depth(), h.count, h.sum, h.visited))
  check = (check * 31 + h.count + h.sum + h.visited) % 1000003
  for i = 1, #pts do
    local p = pts[i]
    p.x = (p.x * 7.0 + rand(1000) / 1000.0) / 8.0
    p.y = (p.y * 7.0 + rand(1000) / 1000.0) / 8.0
  end
end
print(check)
