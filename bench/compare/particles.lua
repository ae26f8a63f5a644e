local Body = {}
Body.__index = Body
function Body.new(x, y, m)
  return setmetatable({x = x, y = y, vx = 0.0, vy = 0.0, mass = m, hits = 0}, Body)
end

local seed = 9
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local function spawn()
  local x = rand(2000) / 10.0 - 100.0
  local y = rand(2000) / 10.0 - 100.0
  return Body.new(x, y, 1.0 + rand(100) / 25.0)
end

local function energy(bodies)
  local e = 0.0
  for i = 1, #bodies do
    local b = bodies[i]
    e = e + 0.5 * b.mass * (b.vx * b.vx + b.vy * b.vy)
  end
  return e
end

local n = 70
local bodies = {}
for i = 1, n do bodies[i] = spawn() end
local dt = 0.01
local respawned = 0
local sqrt = math.sqrt
for _ = 1, 1500 do
  for i = 1, n do
    local b = bodies[i]
    for j = i + 1, n do
      local c = bodies[j]
      local dx = b.x - c.x
      local dy = b.y - c.y
      local d2 = dx * dx + dy * dy + 0.5
      local mag = 50.0 / (d2 * sqrt(d2))
      b.vx = b.vx - dx * c.mass * mag
      b.vy = b.vy - dy * c.mass * mag
      c.vx = c.vx + dx * b.mass * mag
      c.vy = c.vy + dy * b.mass * mag
    end
  end
  for i = 1, n do
    local b = bodies[i]
    b.x = b.x + b.vx * dt
    b.y = b.y + b.vy * dt
    b.vx = b.vx * 0.999
    b.vy = b.vy * 0.999
    if b.x < -100.0 or b.x > 100.0 or b.y < -100.0 or b.y > 100.0 then
      b.hits = b.hits + 1
      bodies[i] = spawn()
      respawned = respawned + 1
    end
  end
end
local cx, cy, m = 0.0, 0.0, 0.0
for i = 1, n do
  local b = bodies[i]
  cx = cx + b.x * b.mass
  cy = cy + b.y * b.mass
  m = m + b.mass
end
print(string.format("%.6f %.6f %.6f %d", energy(bodies), cx / m, cy / m, respawned))
