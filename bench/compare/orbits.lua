local Body = {}
Body.__index = Body
function Body.new(x, y, z, m)
  return setmetatable({x = x, y = y, z = z, vx = 0.0, vy = 0.0, vz = 0.0, mass = m}, Body)
end
local sqrt = math.sqrt
function Body:pull(o, dt)
  local dx = self.x - o.x
  local dy = self.y - o.y
  local dz = self.z - o.z
  local d2 = dx * dx + dy * dy + dz * dz + 0.01
  local mag = dt / (d2 * sqrt(d2))
  self.vx = self.vx - dx * o.mass * mag
  self.vy = self.vy - dy * o.mass * mag
  self.vz = self.vz - dz * o.mass * mag
  local m = self.mass * mag
  o.vx = o.vx + dx * m
  o.vy = o.vy + dy * m
  o.vz = o.vz + dz * m
end
function Body:drift(dt)
  self.x = self.x + dt * self.vx
  self.y = self.y + dt * self.vy
  self.z = self.z + dt * self.vz
end
function Body:kinetic() return 0.5 * self.mass * (self.vx * self.vx + self.vy * self.vy + self.vz * self.vz) end

local seed = 11
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local function energy(bodies)
  local e = 0.0
  for i = 1, #bodies do
    local b = bodies[i]
    e = e + b:kinetic()
    for j = i + 1, #bodies do
      local c = bodies[j]
      local dx = b.x - c.x
      local dy = b.y - c.y
      local dz = b.z - c.z
      e = e - b.mass * c.mass / sqrt(dx * dx + dy * dy + dz * dz + 0.01)
    end
  end
  return e
end

local bodies = {}
local sun = Body.new(0.0, 0.0, 0.0, 40.0)
bodies[1] = sun
for i = 1, 5 do
  local r = 2.0 * i + rand(100) / 100.0
  local y = rand(100) / 100.0 - 0.5
  local z = rand(100) / 1000.0
  local p = Body.new(r, y, z, 0.001 * (1 + rand(10)))
  p.vy = sqrt(sun.mass / r)
  p.vz = rand(100) / 10000.0
  bodies[#bodies + 1] = p
end
local px, py, pz = 0.0, 0.0, 0.0
for _, b in ipairs(bodies) do
  px = px + b.vx * b.mass
  py = py + b.vy * b.mass
  pz = pz + b.vz * b.mass
end
sun.vx = sun.vx - px / sun.mass
sun.vy = sun.vy - py / sun.mass
sun.vz = sun.vz - pz / sun.mass
print(string.format("%.9f", energy(bodies)))
local dt = 0.001
local n = #bodies
for step = 0, 99999 do
  for i = 1, n do
    local b = bodies[i]
    for j = i + 1, n do b:pull(bodies[j], dt) end
  end
  for i = 1, n do bodies[i]:drift(dt) end
  if step % 10000 == 9999 then
    for _, b in ipairs(bodies) do
      b.vx = b.vx * 0.99999
      b.vy = b.vy * 0.99999
      b.vz = b.vz * 0.99999
    end
  end
end
print(string.format("%.9f", energy(bodies)))
local cx, cy, cz = 0.0, 0.0, 0.0
for _, b in ipairs(bodies) do
  cx = cx + b.x * b.mass
  cy = cy + b.y * b.mass
  cz = cz + b.z * b.mass
end
print(string.format("%.9f %.9f %.9f", cx, cy, cz))
print(string.format("%.9f %.9f %.9f", bodies[2].x, bodies[4].y, bodies[6].vz))
