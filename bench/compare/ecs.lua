local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end

local Component = class(nil)
function Component:update(e, w) end

local Position = class(Component)
function Position.new(px, py) return setmetatable({x = px, y = py, done = false}, Position) end

local Health = class(Component)
function Health.new(m, r) return setmetatable({hp = m, max = m, regen = r, done = false}, Health) end
function Health:update(e, w)
  if self.hp < self.max then
    self.hp = self.hp + self.regen
    if self.hp > self.max then self.hp = self.max end
  end
end

local Entity = class(nil)
function Entity.new(i, t, p, h)
  local e = setmetatable({id = i, team = t, alive = true, kills = 0, pos = p, health = h, parts = {}}, Entity)
  e:add(p)
  e:add(h)
  return e
end
function Entity:add(c) self.parts[#self.parts + 1] = c end
function Entity:hurt(d, w)
  local h = self.health
  h.hp = h.hp - d
  if h.hp <= 0 and self.alive then
    self.alive = false
    w:died()
    return true
  end
  return false
end
function Entity:dropSpent()
  local parts = self.parts
  local k = 0
  local n = #parts
  for i = 1, n do
    if not parts[i].done then
      k = k + 1
      parts[k] = parts[i]
    end
  end
  for i = n, k + 1, -1 do parts[i] = nil end
end

local Velocity = class(Component)
function Velocity.new(vx, vy) return setmetatable({dx = vx, dy = vy, done = false}, Velocity) end
function Velocity:update(e, w)
  local p = e.pos
  p.x = p.x + self.dx
  p.y = p.y + self.dy
  local last = w:edge()
  if p.x < 0 then p.x = -p.x; self.dx = -self.dx end
  if p.x > last then p.x = 2 * last - p.x; self.dx = -self.dx end
  if p.y < 0 then p.y = -p.y; self.dy = -self.dy end
  if p.y > last then p.y = 2 * last - p.y; self.dy = -self.dy end
end

local Poison = class(Component)
function Poison.new(d, n) return setmetatable({dose = d, left = n, done = false}, Poison) end
function Poison:update(e, w)
  e:hurt(self.dose, w)
  self.left = self.left - 1
  if self.left == 0 then self.done = true end
end

local Weapon = class(Component)
function Weapon:init(d, r, l)
  self.damage = d; self.range = r; self.reload = l; self.cooldown = 0; self.done = false
  return self
end
function Weapon.new(d, r, l) return setmetatable({}, Weapon):init(d, r, l) end
function Weapon:update(e, w)
  if self.cooldown > 0 then
    self.cooldown = self.cooldown - 1
    return
  end
  local t = w:nearest(e, self.range)
  if t == nil then return end
  w:fired()
  self.cooldown = self.reload
  self:hit(e, t, w)
end
function Weapon:hit(e, t, w)
  if t:hurt(self.damage, w) then e.kills = e.kills + 1 end
end

local Venom = class(Weapon)
function Venom.new(d, r, l) return setmetatable({}, Venom):init(d, r, l) end
function Venom:hit(e, t, w)
  if t:hurt(self.damage, w) then
    e.kills = e.kills + 1
    return
  end
  local parts = t.parts
  for i = 1, #parts do
    if not parts[i].done and getmetatable(parts[i]) == Poison then return end
  end
  t:add(Poison.new(2, 6))
  w:poisoned()
end

local Cell = class(nil)
function Cell.new() return setmetatable({members = {}}, Cell) end

local seed = 29
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local World = class(nil)
function World.new(s, c)
  local w = setmetatable({size = s, cellSize = c, cols = s // c, grid = {}, entities = {}, nextId = 0,
                          shots = 0, deaths = 0, poisonings = 0}, World)
  for i = 1, w.cols * w.cols do w.grid[i] = Cell.new() end
  return w
end
function World:edge() return self.size - 1 end
function World:fired() self.shots = self.shots + 1 end
function World:died() self.deaths = self.deaths + 1 end
function World:poisoned() self.poisonings = self.poisonings + 1 end
function World:spawn()
  local team = rand(4)
  local x = rand(self.size)
  local y = rand(self.size)
  local hp = 40 + rand(60)
  local e = Entity.new(self.nextId, team, Position.new(x, y), Health.new(hp, 1 + rand(3)))
  self.nextId = self.nextId + 1
  local dx = rand(9) - 4
  e:add(Velocity.new(dx, rand(9) - 4))
  local kind = rand(10)
  if kind < 7 then
    local damage = rand(10)
    local range = rand(24)
    local reload = rand(5)
    if kind < 5 then e:add(Weapon.new(8 + damage, 8 + range, 3 + reload))
    else e:add(Venom.new(4 + damage // 2, 6 + range // 2, 4 + reload)) end
  end
  self.entities[#self.entities + 1] = e
end
function World:rebuildGrid()
  local grid = self.grid
  for i = 1, #grid do grid[i].members = {} end
  local cs, cols = self.cellSize, self.cols
  for _, e in ipairs(self.entities) do
    local m = grid[(e.pos.y // cs) * cols + e.pos.x // cs + 1].members
    m[#m + 1] = e
  end
end
function World:nearest(e, range)
  local best = nil
  local bestDist = range + 1
  local cs, cols = self.cellSize, self.cols
  local cx = e.pos.x // cs
  local cy = e.pos.y // cs
  for y = cy - 1, cy + 1 do
    if y >= 0 and y < cols then
      for x = cx - 1, cx + 1 do
        if x >= 0 and x < cols then
          local members = self.grid[y * cols + x + 1].members
          for i = 1, #members do
            local o = members[i]
            if o.alive and o.team ~= e.team then
              local dx = o.pos.x - e.pos.x
              if dx < 0 then dx = -dx end
              local dy = o.pos.y - e.pos.y
              if dy < 0 then dy = -dy end
              if dx + dy < bestDist then
                bestDist = dx + dy
                best = o
              end
            end
          end
        end
      end
    end
  end
  return best
end
function World:updateAll()
  local entities = self.entities
  for i = 1, #entities do
    local e = entities[i]
    local parts = e.parts
    local j = 1
    while j <= #parts do
      if not e.alive then break end
      parts[j]:update(e, self)
      j = j + 1
    end
  end
end
function World:sweep()
  local entities = self.entities
  local n = #entities
  local k = 0
  for i = 1, n do
    local e = entities[i]
    if e.alive then
      e:dropSpent()
      k = k + 1
      entities[k] = e
    end
  end
  for i = n, k + 1, -1 do entities[i] = nil end
end
function World:frame(population)
  self:rebuildGrid()
  self:updateAll()
  self:sweep()
  while #self.entities < population do self:spawn() end
end

local w = World.new(640, 32)
local population = 1200
while #w.entities < population do w:spawn() end
local trace = 0
for f = 0, 399 do
  w:frame(population)
  if f % 50 == 49 then trace = (trace * 31 + w.deaths + w.entities[1].pos.x) % 1000003 end
end
local check = 0
local parts = 0
local top = w.entities[1]
for _, e in ipairs(w.entities) do
  check = (check * 31 + e.pos.x * 7 + e.pos.y * 3 + e.health.hp) % 1000003
  parts = parts + #e.parts
  if e.kills > top.kills then top = e end
end
print(string.format("%d %d %d %d %d", w.nextId, w.shots, w.deaths, w.poisonings, parts))
print(string.format("%d %d %d %d", top.id, top.kills, check, trace))
