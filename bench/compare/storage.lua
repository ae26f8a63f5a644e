local StoreNode = {}
StoreNode.__index = StoreNode
function StoreNode.new(v) return setmetatable({data = {v, v * 3 % 17}, kids = {}}, StoreNode) end

local seed = 41
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local function build(depth)
  local node = StoreNode.new(rand(1000))
  if depth > 0 then
    for i = 1, 4 do node.kids[#node.kids + 1] = build(depth - 1) end
  end
  return node
end
local function count(node)
  local n = 1
  for _, k in ipairs(node.kids) do n = n + count(k) end
  return n
end
local function weigh(node)
  local s = node.data[1] + node.data[2]
  for i = 1, #node.kids do s = (s + weigh(node.kids[i]) * i) % 1000003 end
  return s
end

local kept = {}
for i = 1, 8 do kept[i] = false end
local nodes, total = 0, 0
for round = 0, 17 do
  local tree = build(6 + round % 2)
  nodes = nodes + count(tree)
  total = (total + weigh(tree)) % 1000003
  if round % 3 == 0 then kept[rand(8) + 1] = tree end
  tree = nil
end
for _, t in ipairs(kept) do
  if t then total = (total * 3 + count(t) + weigh(t)) % 1000003 end
end
print(string.format("%d %d", nodes, total))
