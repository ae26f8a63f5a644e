local TreeNode = {}
TreeNode.__index = TreeNode
function TreeNode.new(v, d) return setmetatable({value = v, depth = d, kids = {}}, TreeNode) end
function TreeNode:add(child) self.kids[#self.kids + 1] = child end
function TreeNode:count()
  local n = 1
  for i = 1, #self.kids do n = n + self.kids[i]:count() end
  return n
end
function TreeNode:sum()
  local s = self.value
  for _, k in ipairs(self.kids) do s = (s + k:sum()) % 1000003 end
  return s
end
function TreeNode:height()
  local h = 0
  for i = 1, #self.kids do
    local k = self.kids[i]:height()
    if k > h then h = k end
  end
  return h + 1
end
function TreeNode:prune(m)
  local dropped = 0
  local i = 1
  local kids = self.kids
  while i <= #kids do
    if kids[i].value % m == 0 then
      table.remove(kids, i)
      dropped = dropped + 1
    else
      dropped = dropped + kids[i]:prune(m)
      i = i + 1
    end
  end
  return dropped
end

local seed = 5
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local function build(depth, limit)
  local node = TreeNode.new(rand(1000), depth)
  if depth < limit then
    local n = 1 + rand(5)
    for _ = 1, n do node:add(build(depth + 1, limit)) end
  end
  return node
end

local function leaves(node, out)
  if #node.kids == 0 then out[#out + 1] = node; return end
  for _, k in ipairs(node.kids) do leaves(k, out) end
end

local total, nodes = 0, 0
for round = 0, 49 do
  local root = build(0, 8)
  nodes = nodes + root:count()
  total = (total + root:sum() + root:height()) % 1000003
  local dropped = root:prune(7 + round % 5)
  local found = {}
  leaves(root, found)
  local deep = 0
  for i = 1, #found do deep = deep + found[i].depth end
  total = (total + dropped * 3 + root:count() + root:sum() + deep) % 1000003
  root = nil
end
print(string.format("%d %d", nodes, total))
