local Tree = {}
Tree.__index = Tree
function Tree.new(k, l, r) return setmetatable({key = k, left = l, right = r}, Tree) end
local List = {}
List.__index = List
function List.new(h, t) return setmetatable({head = h, tail = t}, List) end

local function insert(t, key)
  if t == nil then return Tree.new(key, nil, nil) end
  if key < t.key then return Tree.new(t.key, insert(t.left, key), t.right) end
  if key > t.key then return Tree.new(t.key, t.left, insert(t.right, key)) end
  return t
end
local function contains(t, key)
  if t == nil then return 0 end
  if key == t.key then return 1 end
  if key < t.key then return contains(t.left, key) end
  return contains(t.right, key)
end
local function height(t)
  if t == nil then return 0 end
  local l = height(t.left)
  local r = height(t.right)
  return 1 + (l > r and l or r)
end
local function flatten(t, rest)
  if t == nil then return rest end
  return flatten(t.left, List.new(t.key, flatten(t.right, rest)))
end
local function mapScaled(l, k)
  if l == nil then return nil end
  return List.new((l.head * k) % 10007, mapScaled(l.tail, k))
end
local function keepOdd(l)
  if l == nil then return nil end
  if l.head % 2 == 1 then return List.new(l.head, keepOdd(l.tail)) end
  return keepOdd(l.tail)
end
local function reverse(l, acc)
  if l == nil then return acc end
  return reverse(l.tail, List.new(l.head, acc))
end
local function length(l)
  if l == nil then return 0 end
  return 1 + length(l.tail)
end
local function weigh(l, i)
  if l == nil then return 0 end
  return (l.head * (i % 13 + 1) + weigh(l.tail, i + 1)) % 1000003
end

local seed = 13
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local total, hits = 0, 0
for _ = 1, 30 do
  local t, half = nil, nil
  for i = 0, 299 do
    t = insert(t, rand(5000))
    if i == 150 then half = t end
  end
  for i = 0, 1999 do hits = hits + contains(t, i) + contains(half, i) end
  total = (total + height(t) * 1000 + height(half)) % 1000003
  for k = 2, 11 do
    local keys = flatten(t, nil)
    local odd = keepOdd(mapScaled(keys, k))
    local back = reverse(odd, nil)
    total = (total + length(keys) + length(odd) * 7 + weigh(back, 0)) % 1000003
  end
end
print(string.format("%d %d", total, hits))
