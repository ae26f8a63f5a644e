local Vector = {}
Vector.__index = Vector
function Vector.new() return setmetatable({data = {}, n = 0}, Vector) end
function Vector:push(v) self.n = self.n + 1; self.data[self.n] = v end
function Vector:get(i) return self.data[i + 1] end
function Vector:set(i, v) self.data[i + 1] = v end
function Vector:size() return self.n end

local Stack = {}
Stack.__index = Stack
function Stack.new() return setmetatable({items = {}, n = 0}, Stack) end
function Stack:push(v) self.n = self.n + 1; self.items[self.n] = v end
function Stack:pop()
  local v = self.items[self.n]
  self.items[self.n] = nil
  self.n = self.n - 1
  return v
end
function Stack:top() return self.items[self.n] end
function Stack:empty() return self.n == 0 end

local Queue = {}
Queue.__index = Queue
function Queue.new() return setmetatable({items = {}, first = 1, last = 0}, Queue) end
function Queue:push(v) self.last = self.last + 1; self.items[self.last] = v end
function Queue:pop()
  local v = self.items[self.first]
  self.items[self.first] = nil
  self.first = self.first + 1
  return v
end
function Queue:size() return self.last - self.first + 1 end
function Queue:empty() return self.first > self.last end

local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({x = x, y = y}, Point) end

local seed = 7
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local function nextGreater(v)
  local n = v:size()
  local nxt = Vector.new()
  for _ = 0, n - 1 do nxt:push(n) end
  local s = Stack.new()
  for i = 0, n - 1 do
    while not s:empty() and v:get(s:top()) < v:get(i) do nxt:set(s:pop(), i) end
    s:push(i)
  end
  local sum = 0
  for i = 0, n - 1 do sum = (sum + nxt:get(i) * (i % 7 + 1)) % 1000000007 end
  return sum
end

local function josephus(n, k)
  local q = Queue.new()
  for i = 1, n do q:push(i) end
  local check, order = 0, 0
  while q:size() > 1 do
    for _ = 1, k - 1 do q:push(q:pop()) end
    order = order + 1
    check = (check + q:pop() * (order % 97 + 1)) % 1000000007
  end
  return (check + q:pop()) % 1000000007
end

local function gridSearch(w, h)
  local wall = Vector.new()
  for _ = 0, w * h - 1 do wall:push(rand(100) < 28 and 1 or 0) end
  wall:set(0, 0)
  local dist = Vector.new()
  for _ = 0, w * h - 1 do dist:push(-1) end
  local q = Queue.new()
  q:push(Point.new(0, 0))
  dist:set(0, 0)
  local reached, far = 0, 0
  while not q:empty() do
    local p = q:pop()
    local d = dist:get(p.y * w + p.x)
    reached = reached + 1
    far = far + d
    for dir = 0, 3 do
      local nx, ny = p.x, p.y
      if dir == 0 then nx = nx + 1 elseif dir == 1 then nx = nx - 1 elseif dir == 2 then ny = ny + 1 else ny = ny - 1 end
      if not (nx < 0 or ny < 0 or nx >= w or ny >= h) then
        local at = ny * w + nx
        if wall:get(at) ~= 1 and dist:get(at) < 0 then
          dist:set(at, d + 1)
          q:push(Point.new(nx, ny))
        end
      end
    end
  end
  return reached * 1000 + far % 1000
end

local a, b, c = 0, 0, 0
for round = 0, 14 do
  local v = Vector.new()
  for _ = 1, 20000 do v:push(rand(100000)) end
  a = (a + nextGreater(v)) % 1000000007
  b = (b + josephus(3000 + round * 100, 3 + round)) % 1000000007
  c = (c + gridSearch(120, 100)) % 1000000007
end
print(string.format("%d %d %d", a, b, c))
