local Env = {}
Env.__index = Env
function Env.new(p) return setmetatable({vars = {}, parent = p}, Env) end
function Env:get(name)
  local e = self
  while e do
    local v = e.vars[name]
    if v ~= nil then return v end
    e = e.parent
  end
  return 0
end
function Env:set(name, v)
  local e = self
  while e do
    if e.vars[name] ~= nil then
      e.vars[name] = v
      return
    end
    e = e.parent
  end
  self.vars[name] = v
end
function Env:define(name, v) self.vars[name] = v end

local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end

local Node = class(nil)
function Node:eval(env) return 0 end

local Num = class(Node)
function Num.new(x) return setmetatable({v = x}, Num) end
function Num:eval(env) return self.v end

local Var = class(Node)
function Var.new(n) return setmetatable({name = n}, Var) end
function Var:eval(env) return env:get(self.name) end

local Assign = class(Node)
function Assign.new(n, x) return setmetatable({name = n, value = x}, Assign) end
function Assign:eval(env)
  local v = self.value:eval(env)
  env:set(self.name, v)
  return v
end

local Let = class(Node)
function Let.new(n, x) return setmetatable({name = n, value = x}, Let) end
function Let:eval(env)
  local v = self.value:eval(env)
  env:define(self.name, v)
  return v
end

local Binary = class(Node)
local function binary(eval)
  local c = class(Binary)
  c.new = function(x, y) return setmetatable({a = x, b = y}, c) end
  c.eval = eval
  return c
end
local Add = binary(function(self, env) return self.a:eval(env) + self.b:eval(env) end)
local Sub = binary(function(self, env) return self.a:eval(env) - self.b:eval(env) end)
local Mul = binary(function(self, env) return self.a:eval(env) * self.b:eval(env) end)
local Div = binary(function(self, env) return self.a:eval(env) // self.b:eval(env) end)
local Mod = binary(function(self, env) return self.a:eval(env) % self.b:eval(env) end)
local Less = binary(function(self, env)
  if self.a:eval(env) < self.b:eval(env) then return 1 end
  return 0
end)
local Equal = binary(function(self, env)
  if self.a:eval(env) == self.b:eval(env) then return 1 end
  return 0
end)
local NotEqual = binary(function(self, env)
  if self.a:eval(env) ~= self.b:eval(env) then return 1 end
  return 0
end)

local Block = class(Node)
function Block.new() return setmetatable({body = {}}, Block) end
function Block:add(s) self.body[#self.body + 1] = s end
function Block:run(env)
  local last = 0
  local body = self.body
  for i = 1, #body do last = body[i]:eval(env) end
  return last
end
function Block:eval(env) return self:run(Env.new(env)) end

local If = class(Node)
function If.new(c, y, n) return setmetatable({cond = c, yes = y, no = n}, If) end
function If:eval(env)
  if self.cond:eval(env) ~= 0 then return self.yes:eval(env) end
  if self.no ~= nil then return self.no:eval(env) end
  return 0
end

local While = class(Node)
function While.new(c, b) return setmetatable({cond = c, body = b}, While) end
function While:eval(env)
  local rounds = 0
  while self.cond:eval(env) ~= 0 do
    self.body:eval(env)
    rounds = rounds + 1
  end
  return rounds
end

local Func = {}
Func.__index = Func
function Func.new(b) return setmetatable({params = {}, body = b}, Func) end

local Call = class(Node)
function Call.new(fn, g) return setmetatable({f = fn, globals = g, args = {}}, Call) end
function Call:eval(env)
  local frame = Env.new(self.globals)
  local args, params = self.args, self.f.params
  for i = 1, #args do frame:define(params[i], args[i]:eval(env)) end
  return self.f.body:eval(frame)
end

local function num(v) return Num.new(v) end
local function var(n) return Var.new(n) end
local function set(n, x) return Assign.new(n, x) end
local function call1(f, globals, a)
  local c = Call.new(f, globals)
  c.args[#c.args + 1] = a
  return c
end
local function call2(f, globals, a, b)
  local c = Call.new(f, globals)
  c.args[#c.args + 1] = a
  c.args[#c.args + 1] = b
  return c
end

local function collatz()
  local loop = Block.new()
  loop:add(If.new(Equal.new(Mod.new(var("n"), num(2)), num(0)), set("n", Div.new(var("n"), num(2))),
                  set("n", Add.new(Mul.new(num(3), var("n")), num(1)))))
  loop:add(set("steps", Add.new(var("steps"), num(1))))
  local body = Block.new()
  body:add(Let.new("steps", num(0)))
  body:add(While.new(NotEqual.new(var("n"), num(1)), loop))
  body:add(var("steps"))
  local f = Func.new(body)
  f.params[#f.params + 1] = "n"
  return f
end
local function gcd()
  local loop = Block.new()
  loop:add(Let.new("t", var("b")))
  loop:add(set("b", Mod.new(var("a"), var("b"))))
  loop:add(set("a", var("t")))
  local body = Block.new()
  body:add(While.new(NotEqual.new(var("b"), num(0)), loop))
  body:add(var("a"))
  local f = Func.new(body)
  f.params[#f.params + 1] = "a"
  f.params[#f.params + 1] = "b"
  return f
end
local function isPrime()
  local loop = Block.new()
  loop:add(If.new(Equal.new(Mod.new(var("n"), var("d")), num(0)), set("prime", num(0)), nil))
  loop:add(set("d", Add.new(var("d"), num(1))))
  local body = Block.new()
  body:add(Let.new("d", num(2)))
  body:add(Let.new("prime", num(1)))
  body:add(While.new(Mul.new(Less.new(Mul.new(var("d"), var("d")), Add.new(var("n"), num(1))), var("prime")), loop))
  body:add(var("prime"))
  local f = Func.new(body)
  f.params[#f.params + 1] = "n"
  return f
end

local globals = Env.new(nil)
local fc, fg, fp = collatz(), gcd(), isPrime()
local program = Block.new()
program:add(set("total", num(0)))
program:add(set("i", num(1)))
local outer = Block.new()
outer:add(set("total", Add.new(var("total"), call1(fc, globals, var("i")))))
outer:add(set("i", Add.new(var("i"), num(1))))
program:add(While.new(Less.new(var("i"), num(2000)), outer))
program:add(set("g", num(0)))
program:add(set("x", num(1)))
local inner = Block.new()
inner:add(set("g", Add.new(var("g"), call2(fg, globals, Mul.new(var("x"), num(7)), Mul.new(var("y"), num(5))))))
inner:add(set("y", Add.new(var("y"), num(1))))
local rows = Block.new()
rows:add(set("y", num(1)))
rows:add(While.new(Less.new(var("y"), num(70)), inner))
rows:add(set("x", Add.new(var("x"), num(1))))
program:add(While.new(Less.new(var("x"), num(70)), rows))
program:add(set("primes", num(0)))
program:add(set("p", num(2)))
local scan = Block.new()
scan:add(set("primes", Add.new(var("primes"), call1(fp, globals, var("p")))))
scan:add(set("p", Add.new(var("p"), num(1))))
program:add(While.new(Less.new(var("p"), num(6000)), scan))
program:run(globals)
print(string.format("%d %d %d", globals:get("total"), globals:get("g"), globals:get("primes")))
