local ListNode = {}
ListNode.__index = ListNode
function ListNode.new(v) return setmetatable({value = v, next = nil}, ListNode) end

local LinkedList = {}
LinkedList.__index = LinkedList
function LinkedList.new() return setmetatable({head = nil, tail = nil, count = 0}, LinkedList) end
function LinkedList:append(v)
  local n = ListNode.new(v)
  if self.tail == nil then self.head = n else self.tail.next = n end
  self.tail = n
  self.count = self.count + 1
end
function LinkedList:prepend(v)
  local n = ListNode.new(v)
  n.next = self.head
  self.head = n
  if self.tail == nil then self.tail = n end
  self.count = self.count + 1
end
function LinkedList:length()
  local n = 0
  local p = self.head
  while p ~= nil do
    n = n + 1
    p = p.next
  end
  return n
end
function LinkedList:reverse()
  local prev = nil
  local p = self.head
  self.tail = self.head
  while p ~= nil do
    local after = p.next
    p.next = prev
    prev = p
    p = after
  end
  self.head = prev
end
function LinkedList:removeEvery(k)
  local removed = 0
  local i = 1
  local prev = nil
  local p = self.head
  while p ~= nil do
    local after = p.next
    if i % k == 0 then
      if prev == nil then self.head = after else prev.next = after end
      removed = removed + 1
    else
      prev = p
    end
    p = after
    i = i + 1
  end
  self.tail = prev
  self.count = self.count - removed
  return removed
end
function LinkedList:sum()
  local s = 0
  local i = 0
  local p = self.head
  while p ~= nil do
    s = (s * 31 + p.value * (i % 7 + 1)) % 1000003
    i = i + 1
    p = p.next
  end
  return s
end

local seed = 17
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local total, nodes = 0, 0
for round = 0, 239 do
  local list = LinkedList.new()
  local n = 3000 + rand(2000)
  for i = 0, n - 1 do
    if i % 4 == 3 then list:prepend(rand(100000)) else list:append(rand(100000)) end
  end
  nodes = nodes + list:length()
  list:reverse()
  local removed = list:removeEvery(3 + round % 5)
  total = (total + list:sum() + removed) % 1000003
  list:reverse()
  removed = list:removeEvery(2)
  list:append(round)
  total = (total + list:sum() * 3 + list:length() + list.count + removed) % 1000003
  list = nil
end
print(string.format("%d %d", nodes, total))
