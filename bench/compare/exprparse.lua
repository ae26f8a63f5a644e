local M = 10007
local vars = {}

local Token = {}
Token.__index = Token
function Token.new(kind, value, text) return setmetatable({kind = kind, value = value, text = text}, Token) end

local Lexer = {}
Lexer.__index = Lexer
function Lexer.new(text) return setmetatable({text = text, pos = 1, n = #text, count = 0}, Lexer) end
function Lexer:next()
  local text, byte = self.text, string.byte
  while self.pos <= self.n do
    local c = byte(text, self.pos)
    if c ~= 32 and c ~= 10 then break end
    self.pos = self.pos + 1
  end
  self.count = self.count + 1
  if self.pos > self.n then return Token.new(0, 0, "") end
  local c = byte(text, self.pos)
  if c >= 48 and c <= 57 then
    local v = 0
    while self.pos <= self.n do
      local d = byte(text, self.pos)
      if d < 48 or d > 57 then break end
      v = v * 10 + (d - 48)
      self.pos = self.pos + 1
    end
    return Token.new(1, v, "")
  end
  if c >= 97 and c <= 122 then
    local start = self.pos
    while self.pos <= self.n do
      local d = byte(text, self.pos)
      if not ((d >= 97 and d <= 122) or (d >= 48 and d <= 57)) then break end
      self.pos = self.pos + 1
    end
    return Token.new(2, 0, text:sub(start, self.pos - 1))
  end
  self.pos = self.pos + 1
  return Token.new(3, c, "")
end

local Node = {}
Node.__index = Node
function Node:eval() return 0 end
local function subclass(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end
local Num = subclass(Node)
function Num.new(v) return setmetatable({v = v}, Num) end
function Num:eval() return self.v end
local Var = subclass(Node)
function Var.new(name) return setmetatable({name = name}, Var) end
function Var:eval() return vars[self.name] or 0 end
local Neg = subclass(Node)
function Neg.new(a) return setmetatable({a = a}, Neg) end
function Neg:eval() return (M - self.a:eval()) % M end
local PLUS, MINUS, STAR, SLASH = 43, 45, 42, 47
local Bin = subclass(Node)
function Bin.new(op, a, b) return setmetatable({op = op, a = a, b = b}, Bin) end
function Bin:eval()
  local x = self.a:eval()
  local y = self.b:eval()
  local op = self.op
  if op == PLUS then return (x + y) % M end
  if op == MINUS then return (x - y + M) % M end
  if op == STAR then return (x * y) % M end
  if y == 0 then return x end
  if op == SLASH then return x // y end
  return x % y
end

local Parser = {}
Parser.__index = Parser
function Parser.new(lexer) return setmetatable({lexer = lexer, tok = lexer:next(), nodes = 0}, Parser) end
function Parser:advance() self.tok = self.lexer:next() end
function Parser:isPunct(c) return self.tok.kind == 3 and self.tok.value == c end
function Parser:expect(c)
  if not self:isPunct(c) then print(string.format("expected %c at %d", c, self.lexer.pos - 1)) end
  self:advance()
end
function Parser:primary()
  self.nodes = self.nodes + 1
  local tok = self.tok
  if tok.kind == 1 then self:advance(); return Num.new(tok.value) end
  if tok.kind == 2 then self:advance(); return Var.new(tok.text) end
  if self:isPunct(MINUS) then
    self:advance()
    return Neg.new(self:primary())
  end
  self:expect(40)
  local e = self:expr()
  self:expect(41)
  return e
end
function Parser:term()
  local left = self:primary()
  while self:isPunct(STAR) or self:isPunct(SLASH) or self:isPunct(37) do
    local op = self.tok.value
    self:advance()
    local right = self:primary()
    self.nodes = self.nodes + 1
    left = Bin.new(op, left, right)
  end
  return left
end
function Parser:expr()
  local left = self:term()
  while self:isPunct(PLUS) or self:isPunct(MINUS) do
    local op = self.tok.value
    self:advance()
    local right = self:term()
    self.nodes = self.nodes + 1
    left = Bin.new(op, left, right)
  end
  return left
end
function Parser:statement()
  local name = self.tok.text
  self:advance()
  self:expect(61)
  local value = self:expr()
  self:expect(59)
  return {name = name, value = value}
end

local seed = 17
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local function gen(depth)
  if depth == 0 or rand(4) == 0 then
    if rand(2) == 0 then return tostring(rand(1000)) end
    return "v" .. rand(30)
  end
  local k = rand(6)
  if k == 5 then return "-" .. gen(depth - 1) end
  local a = gen(depth - 1)
  local b = gen(depth - 1)
  local op = ("+-*/%"):sub(k + 1, k + 1)
  if rand(3) == 0 then return "(" .. a .. " " .. op .. " " .. b .. ")" end
  return a .. op .. b
end

local parts = {}
for i = 1, 2500 do
  local name = "v" .. rand(30)
  parts[i] = name .. " = " .. gen(6) .. ";\n"
end
local src = table.concat(parts)
local tokens, nodes, check = 0, 0, 0
for round = 0, 5 do
  vars = {}
  for i = 0, 29 do vars["v" .. i] = i + round end
  local lexer = Lexer.new(src)
  local parser = Parser.new(lexer)
  local program = {}
  while parser.tok.kind ~= 0 do program[#program + 1] = parser:statement() end
  tokens = tokens + lexer.count
  nodes = nodes + parser.nodes
  for _ = 1, 2 do
    for i = 1, #program do
      local a = program[i]
      local v = a.value:eval()
      vars[a.name] = v
      check = (check * 31 + v) % 1000003
    end
  end
end
print(string.format("%d %d %d %d", #src, tokens, nodes, check))
