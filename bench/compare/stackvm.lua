local P = 10007

local Machine = {}
Machine.__index = Machine
function Machine.new()
  local m = setmetatable({stack = {}, vars = {}, sp = 0, pc = 0, steps = 0}, Machine)
  for i = 1, 64 do m.stack[i] = 0 end
  for i = 1, 8 do m.vars[i] = 0 end
  return m
end
function Machine:push(v)
  self.stack[self.sp + 1] = v
  self.sp = self.sp + 1
end
function Machine:pop()
  self.sp = self.sp - 1
  return self.stack[self.sp + 1]
end

local Instr = {}
Instr.__index = Instr
function Instr:exec(m) end
local function subclass(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end
local Push = subclass(Instr)
function Push.new(v) return setmetatable({value = v}, Push) end
function Push:exec(m) m:push(self.value) end
local Load = subclass(Instr)
function Load.new(s) return setmetatable({slot = s}, Load) end
function Load:exec(m) m:push(m.vars[self.slot + 1]) end
local Store = subclass(Instr)
function Store.new(s) return setmetatable({slot = s}, Store) end
function Store:exec(m) m.vars[self.slot + 1] = m:pop() end
local Binary = subclass(Instr)
function Binary:apply(a, b) return 0 end
function Binary:exec(m)
  local b = m:pop()
  local a = m:pop()
  m:push(self:apply(a, b))
end
local Add = subclass(Binary)
function Add.new() return setmetatable({}, Add) end
function Add:apply(a, b) return (a + b) % P end
local Sub = subclass(Binary)
function Sub.new() return setmetatable({}, Sub) end
function Sub:apply(a, b) return (a - b + P) % P end
local Mul = subclass(Binary)
function Mul.new() return setmetatable({}, Mul) end
function Mul:apply(a, b) return a * b % P end
local Div = subclass(Binary)
function Div.new() return setmetatable({}, Div) end
function Div:apply(a, b) return b == 0 and 0 or a // b end
local Mod = subclass(Binary)
function Mod.new() return setmetatable({}, Mod) end
function Mod:apply(a, b) return b == 0 and 0 or a % b end
local Less = subclass(Binary)
function Less.new() return setmetatable({}, Less) end
function Less:apply(a, b) return a < b and 1 or 0 end
local Dup = subclass(Instr)
function Dup.new() return setmetatable({}, Dup) end
function Dup:exec(m)
  local a = m:pop()
  m:push(a)
  m:push(a)
end
local Jump = subclass(Instr)
function Jump.new(t) return setmetatable({target = t}, Jump) end
function Jump:exec(m) m.pc = self.target end
local JumpIfZero = subclass(Jump)
function JumpIfZero.new(t) return setmetatable({target = t}, JumpIfZero) end
function JumpIfZero:exec(m)
  if m:pop() == 0 then m.pc = self.target end
end

local Program = {}
Program.__index = Program
function Program.new() return setmetatable({code = {}}, Program) end
function Program:here() return #self.code end
function Program:emit(i) self.code[#self.code + 1] = i end
function Program:run(m, a, b)
  m.vars[1] = a
  m.vars[2] = b
  m.sp = 0
  m.pc = 0
  local code = self.code
  while m.pc < #code do
    local i = code[m.pc + 1]
    m.pc = m.pc + 1
    i:exec(m)
    m.steps = m.steps + 1
  end
  return m:pop()
end
function Program:push(v) self:emit(Push.new(v)) end
function Program:load(s) self:emit(Load.new(s)) end
function Program:store(s) self:emit(Store.new(s)) end
function Program:jump(target)
  local j = Jump.new(target)
  self:emit(j)
  return j
end
function Program:jumpIfZero()
  local j = JumpIfZero.new(-1)
  self:emit(j)
  return j
end
function Program:countFromZero(slot)
  self:push(0)
  self:store(slot)
  return self:here()
end
function Program:whileBelow(a, b)
  self:load(a)
  self:load(b)
  self:emit(Less.new())
  return self:jumpIfZero()
end
function Program:endLoop(top, exit)
  self:jump(top)
  exit.target = self:here()
end
function Program:increment(slot)
  self:load(slot)
  self:push(1)
  self:emit(Add.new())
  self:store(slot)
end

local function sumOfSquares()
  local a = Program.new()
  local top = a:countFromZero(2)
  local out = a:whileBelow(2, 0)
  a:load(1); a:load(2); a:emit(Dup.new()); a:emit(Mul.new()); a:emit(Add.new()); a:store(1)
  a:increment(2)
  a:endLoop(top, out)
  a:load(1)
  return a
end
local function euclid()
  local a = Program.new()
  local top = a:countFromZero(3)
  a:load(1)
  local out = a:jumpIfZero()
  a:load(0); a:load(1); a:emit(Mod.new()); a:store(2)
  a:load(1); a:store(0)
  a:load(2); a:store(1)
  a:increment(3)
  a:endLoop(top, out)
  a:load(0); a:load(3); a:emit(Mul.new())
  return a
end
local function digitWalk()
  local a = Program.new()
  local top = a:countFromZero(2)
  local out = a:whileBelow(2, 1)
  local digits = a:countFromZero(3)
  a:load(0)
  local done = a:jumpIfZero()
  a:load(3); a:load(0); a:push(10); a:emit(Mod.new()); a:emit(Add.new()); a:store(3)
  a:load(0); a:push(10); a:emit(Div.new()); a:store(0)
  a:endLoop(digits, done)
  a:load(3); a:push(7); a:emit(Mul.new()); a:load(2); a:emit(Add.new()); a:push(1); a:emit(Sub.new()); a:store(0)
  a:increment(2)
  a:endLoop(top, out)
  a:load(0)
  return a
end

local m = Machine.new()
local squares, gcd, walk = sumOfSquares(), euclid(), digitWalk()
local check = 0
for round = 0, 2 do
  local s = 0
  for n = 0, 299 do s = (s + squares:run(m, n, round)) % P end
  local g = 0
  for x = 1, 89 do
    for y = 1, 89 do g = (g + gcd:run(m, x * 97 % P, y * 89 % P)) % P end
  end
  local w = 0
  for x = 0, 399 do w = (w + walk:run(m, x * 13 + round, 20)) % P end
  print(string.format("%d %d %d %d", round, s, g, w))
  check = (check * 31 + s + g + w) % 1000003
end
print(string.format("%d %d", check, m.steps))
