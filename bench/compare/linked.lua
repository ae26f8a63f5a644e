local Cell = {}
Cell.__index = Cell
function Cell.new(v, n) return setmetatable({value = v, next = n}, Cell) end
function Cell:get() return self.value end
local List = {}
List.__index = List
function List.new() return setmetatable({head = nil, count = 0}, List) end
function List:push(v) self.head = Cell.new(v, self.head); self.count = self.count + 1 end
function List:sum()
  local s = 0
  local c = self.head
  while c ~= nil do s = s + c:get(); c = c.next end
  return s
end
function List:reversed()
  local r = List.new()
  local c = self.head
  while c ~= nil do r:push(c.value * 2 + 1); c = c.next end
  return r
end
local total = 0
for round = 0, 19 do
  local l = List.new()
  for i = 0, 19999 do l:push((i * 7 + round) % 1000) end
  local r = l:reversed()
  total = (total + l:sum() + r:sum() + r.count) % 1000000007
end
print(total)
