local RBNode = {}
RBNode.__index = RBNode
function RBNode.new(k, v) return setmetatable({key = k, value = v, red = 1, left = nil, right = nil}, RBNode) end

local RBTree = {}
RBTree.__index = RBTree
function RBTree.new() return setmetatable({root = nil, size = 0, rotations = 0}, RBTree) end
function RBTree:isRed(h) return h ~= nil and h.red == 1 end
function RBTree:rotateLeft(h)
  local x = h.right
  h.right = x.left
  x.left = h
  x.red = h.red
  h.red = 1
  self.rotations = self.rotations + 1
  return x
end
function RBTree:rotateRight(h)
  local x = h.left
  h.left = x.right
  x.right = h
  x.red = h.red
  h.red = 1
  self.rotations = self.rotations + 1
  return x
end
function RBTree:flip(h)
  h.red = 1 - h.red
  h.left.red = 1 - h.left.red
  h.right.red = 1 - h.right.red
end
function RBTree:insertAt(h, key, value)
  if h == nil then
    self.size = self.size + 1
    return RBNode.new(key, value)
  end
  if key < h.key then h.left = self:insertAt(h.left, key, value)
  elseif key > h.key then h.right = self:insertAt(h.right, key, value)
  else h.value = h.value + value end
  if self:isRed(h.right) and not self:isRed(h.left) then h = self:rotateLeft(h) end
  if self:isRed(h.left) and self:isRed(h.left.left) then h = self:rotateRight(h) end
  if self:isRed(h.left) and self:isRed(h.right) then self:flip(h) end
  return h
end
function RBTree:insert(key, value)
  self.root = self:insertAt(self.root, key, value)
  self.root.red = 0
end
function RBTree:find(key)
  local h = self.root
  while h ~= nil do
    if key < h.key then h = h.left
    elseif key > h.key then h = h.right
    else return h.value end
  end
  return -1
end
function RBTree:blackHeight(h)
  if h == nil then return 1 end
  local l = self:blackHeight(h.left)
  local r = self:blackHeight(h.right)
  if l < 0 or l ~= r then return -1 end
  return l + (h.red == 1 and 0 or 1)
end
function RBTree:ordered(h, low)
  if h == nil then return low end
  local l = self:ordered(h.left, low)
  if l < 0 or l > h.key then return -1 end
  return self:ordered(h.right, h.key)
end
function RBTree:depth(h)
  if h == nil then return 0 end
  local l = self:depth(h.left)
  local r = self:depth(h.right)
  return 1 + (l > r and l or r)
end

local seed = 29
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local total, found, rotations = 0, 0, 0
for round = 0, 3 do
  local t = RBTree.new()
  local n = 12000
  for i = 0, n - 1 do
    local k = rand(50000)
    t:insert(k, i % 100)
  end
  for _ = 0, 2 * n - 1 do
    local v = t:find(rand(50000))
    if v >= 0 then
      found = found + 1
      total = (total + v) % 1000003
    end
  end
  for i = 0, n // 2 - 1 do t:insert(50000 + i, 1) end
  rotations = rotations + t.rotations
  total = (total + t.size + t:blackHeight(t.root) * 1000 + t:depth(t.root) * 100 + t:ordered(t.root, 0)) % 1000003
end
print(string.format("%d %d %d", total, found, rotations))
