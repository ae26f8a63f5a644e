local Ball = {}
Ball.__index = Ball
function Ball.new(x, y, vx, vy) return setmetatable({x = x, y = y, vx = vx, vy = vy, bounces = 0}, Ball) end
function Ball:step(w, h)
  self.x = self.x + self.vx
  self.y = self.y + self.vy
  self.vy = self.vy + 1
  local hit = 0
  if self.x < 0 then self.x = -self.x; self.vx = -self.vx; hit = 1
  elseif self.x > w then self.x = 2 * w - self.x; self.vx = -self.vx; hit = 1 end
  if self.y < 0 then self.y = -self.y; self.vy = -self.vy; hit = 1
  elseif self.y > h then self.y = 2 * h - self.y; self.vy = -(self.vy * 9 // 10); hit = 1 end
  self.bounces = self.bounces + hit
  return hit
end
function Ball:speed()
  local a = self.vx < 0 and -self.vx or self.vx
  local b = self.vy < 0 and -self.vy or self.vy
  return a + b
end
function Ball:brake()
  if self.vx < 0 then self.vx = -(-self.vx // 2) else self.vx = self.vx // 2 end
  if self.vy < 0 then self.vy = -(-self.vy // 2) else self.vy = self.vy // 2 end
end

local seed = 3
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end
local function launch(w, h)
  local x = rand(w)
  local y = rand(h)
  local vx = rand(61) - 30
  local vy = rand(61) - 30
  return Ball.new(x, y, vx, vy)
end

local w, h = 4000, 3000
local balls = {}
for i = 1, 100 do balls[i] = launch(w, h) end
local hits, replaced = 0, 0
for t = 0, 47999 do
  for i = 1, #balls do hits = hits + balls[i]:step(w, h) end
  if t % 100 == 99 then
    local fastest = 1
    for i = 2, #balls do
      if balls[i]:speed() > balls[fastest]:speed() then fastest = i end
    end
    balls[fastest]:brake()
    local k = rand(#balls) + 1
    hits = hits + balls[k].bounces % 10
    balls[k] = launch(w, h)
    replaced = replaced + 1
  end
end
local sx, sy, bounces = 0, 0, 0
for _, b in ipairs(balls) do
  sx = sx + b.x
  sy = sy + b.y
  bounces = bounces + b.bounces
end
print(string.format("%d %d %d %d %d", hits, replaced, sx, sy, bounces))
