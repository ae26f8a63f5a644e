local Disc = {}
Disc.__index = Disc
function Disc.new(s) return setmetatable({size = s, next = nil}, Disc) end

local Peg = {}
Peg.__index = Peg
function Peg.new(i) return setmetatable({id = i, count = 0, top = nil}, Peg) end
function Peg:push(d)
  d.next = self.top
  self.top = d
  self.count = self.count + 1
end
function Peg:pop()
  local d = self.top
  self.top = d.next
  d.next = nil
  self.count = self.count - 1
  return d
end
function Peg:topSize()
  if self.top == nil then return 1000 end
  return self.top.size
end
function Peg:signature()
  local s = 0
  local d = self.top
  while d ~= nil do
    s = (s * 37 + d.size) % 1000003
    d = d.next
  end
  return s
end

local Towers = {}
Towers.__index = Towers
function Towers.new(discs)
  local t = setmetatable({pegs = {}, moves = 0, illegal = 0, check = 0}, Towers)
  for i = 0, 2 do t.pegs[i + 1] = Peg.new(i) end
  for s = discs, 1, -1 do t.pegs[1]:push(Disc.new(s)) end
  return t
end
function Towers:move(from, to)
  local d = from:pop()
  if to:topSize() < d.size then self.illegal = self.illegal + 1 end
  to:push(d)
  self.moves = self.moves + 1
  self.check = (self.check * 3 + d.size * (to.id + 1) + from.count) % 1000003
end
function Towers:solve(n, from, to, via)
  if n == 0 then return end
  self:solve(n - 1, from, via, to)
  self:move(from, to)
  self:solve(n - 1, via, to, from)
end

local total, moves = 0, 0
for round = 0, 23 do
  local discs = 10 + round % 8
  local t = Towers.new(discs)
  t:solve(discs, t.pegs[1], t.pegs[3], t.pegs[2])
  t:solve(discs, t.pegs[3], t.pegs[2], t.pegs[1])
  moves = moves + t.moves
  total = (total + t.check + t.illegal * 1000 + t.pegs[2]:signature() + t.pegs[2].count) % 1000003
end
print(string.format("%d %d", moves, total))
