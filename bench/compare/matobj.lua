-- Matrices as objects over a member array of doubles, read and written by
-- get/set methods; products, transposes and normalising steps, with member
-- updates through two handles.
local Matrix = {}
Matrix.__index = Matrix
function Matrix.new(n)
  local m = setmetatable({n = n, data = {}}, Matrix)
  for i = 1, n * n do m.data[i] = 0.0 end
  return m
end
function Matrix:get(i, j) return self.data[i * self.n + j + 1] end
function Matrix:set(i, j, v) self.data[i * self.n + j + 1] = v end
function Matrix:times(o)
  local n = self.n
  local r = Matrix.new(n)
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      local s = 0.0
      for k = 0, n - 1 do s = s + self:get(i, k) * o:get(k, j) end
      r:set(i, j, s)
    end
  end
  return r
end
function Matrix:transpose()
  local n = self.n
  local r = Matrix.new(n)
  for i = 0, n - 1 do for j = 0, n - 1 do r:set(j, i, self:get(i, j)) end end
  return r
end
function Matrix:trace()
  local t = 0.0
  for i = 0, self.n - 1 do t = t + self.data[i * self.n + i + 1] end
  return t
end
function Matrix:normalize()
  local m = 0.0
  for _, v in ipairs(self.data) do if math.abs(v) > m then m = math.abs(v) end end
  if m > 0.0 then for i = 1, #self.data do self.data[i] = self.data[i] / m end end
end
local Body = {}
Body.__index = Body
function Body.new(m) return setmetatable({state = m, steps = 0}, Body) end
local Stepper = {}
Stepper.__index = Stepper
function Stepper.new(b, s) return setmetatable({body = b, step = s}, Stepper) end
function Stepper:run(count)
  for c = 1, count do
    self.body.state = self.body.state:times(self.step)
    self.body.state:normalize()
    self.body.steps = self.body.steps + 1
  end
end
local n = 24
local a = Matrix.new(n)
for i = 0, n - 1 do for j = 0, n - 1 do
  a:set(i, j, ((i * 7 + j * 3) % 11) / 10.0 + (i == j and 1.0 or 0.0))
end end
local b = a:transpose()
local body = Body.new(a:times(b))
local s = Stepper.new(body, b)
s:run(300)
print(string.format("%d %.6f", body.steps, body.state:trace()))
