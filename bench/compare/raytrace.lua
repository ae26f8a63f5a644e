local Vec3 = {}
Vec3.__index = Vec3
function Vec3.new(a, b, c) return setmetatable({x = a, y = b, z = c}, Vec3) end
function Vec3:add(o) return Vec3.new(self.x + o.x, self.y + o.y, self.z + o.z) end
function Vec3:sub(o) return Vec3.new(self.x - o.x, self.y - o.y, self.z - o.z) end
function Vec3:scale(k) return Vec3.new(self.x * k, self.y * k, self.z * k) end
function Vec3:mul(o) return Vec3.new(self.x * o.x, self.y * o.y, self.z * o.z) end
function Vec3:dot(o) return self.x * o.x + self.y * o.y + self.z * o.z end
function Vec3:length() return math.sqrt(self.x * self.x + self.y * self.y + self.z * self.z) end
function Vec3:normalized() return self:scale(1.0 / self:length()) end

local Sphere = {}
Sphere.__index = Sphere
function Sphere.new(c, r, col, m) return setmetatable({center = c, radius = r, color = col, mirror = m}, Sphere) end
function Sphere:hit(origin, dir)
  local oc = origin:sub(self.center)
  local b = oc:dot(dir)
  local c = oc:dot(oc) - self.radius * self.radius
  local disc = b * b - c
  if disc < 0.0 then return -1.0 end
  local s = math.sqrt(disc)
  local t = -b - s
  if t > 0.0001 then return t end
  t = -b + s
  if t > 0.0001 then return t end
  return -1.0
end

local Scene = {}
Scene.__index = Scene
function Scene.new() return setmetatable({spheres = {}, light = nil, sky = nil, rays = 0}, Scene) end
function Scene:trace(origin, dir, depth)
  self.rays = self.rays + 1
  local spheres = self.spheres
  local best = nil
  local nearest = 1.0e30
  for i = 1, #spheres do
    local s = spheres[i]
    local t = s:hit(origin, dir)
    if t > 0.0 and t < nearest then
      nearest = t
      best = s
    end
  end
  if best == nil then return self.sky:scale(0.5 + 0.5 * dir.y) end
  local p = origin:add(dir:scale(nearest))
  local n = p:sub(best.center):scale(1.0 / best.radius)
  local toLight = self.light:sub(p)
  local dist = toLight:length()
  local l = toLight:scale(1.0 / dist)
  local diffuse = n:dot(l)
  if diffuse < 0.0 then diffuse = 0.0 end
  if diffuse > 0.0 then
    for i = 1, #spheres do
      local t = spheres[i]:hit(p, l)
      if t > 0.0 and t < dist then
        diffuse = 0.0
        break
      end
    end
  end
  local col = best.color:scale(0.1 + 0.9 * diffuse)
  if depth < 2 and best.mirror > 0.0 then
    local r = dir:sub(n:scale(2.0 * dir:dot(n)))
    local bounce = self:trace(p, r, depth + 1)
    col = col:scale(1.0 - best.mirror):add(bounce:mul(best.color):scale(best.mirror))
  end
  return col
end

local function channel(c)
  if c <= 0.0 then return 0 end
  if c >= 1.0 then return 255 end
  return math.floor(c * 255.0)
end

local scene = Scene.new()
scene.light = Vec3.new(-4.0, 6.0, -3.0)
scene.sky = Vec3.new(0.55, 0.7, 0.95)
local sp = scene.spheres
sp[#sp + 1] = Sphere.new(Vec3.new(0.0, -1001.0, 6.0), 1000.0, Vec3.new(0.8, 0.8, 0.7), 0.0)
sp[#sp + 1] = Sphere.new(Vec3.new(0.0, 0.0, 6.0), 1.0, Vec3.new(0.9, 0.2, 0.2), 0.35)
sp[#sp + 1] = Sphere.new(Vec3.new(-2.2, -0.3, 7.0), 0.7, Vec3.new(0.2, 0.9, 0.3), 0.0)
sp[#sp + 1] = Sphere.new(Vec3.new(2.0, 0.2, 5.5), 0.8, Vec3.new(0.3, 0.4, 0.95), 0.6)
sp[#sp + 1] = Sphere.new(Vec3.new(0.7, -0.6, 4.2), 0.4, Vec3.new(0.95, 0.85, 0.2), 0.2)
local width, height = 240, 180
local eye = Vec3.new(0.0, 0.4, 0.0)
local sum = 0
local light = 0.0
for y = 0, height - 1 do
  for x = 0, width - 1 do
    local ray = Vec3.new((x - width // 2) / height, (height // 2 - y) / height, 1.0)
    local dir = ray:normalized()
    local c = scene:trace(eye, dir, 0)
    local r, g, b = channel(c.x), channel(c.y), channel(c.z)
    sum = (sum * 31 + r * 65536 + g * 256 + b) % 1000003
    light = light + c.x + c.y + c.z
  end
end
print(string.format("%d %d %.6f", scene.rays, sum, light / (width * height * 3)))
