-- Loop finding on a control-flow graph of block objects: a recursive
-- depth-first numbering, union-find nodes with path compression, and per
-- header the blocks reached backwards, kept in tables by block id.
local Block = {}; Block.__index = Block
function Block.new(i) return setmetatable({id = i, succs = {}, preds = {}}, Block) end
function Block:edgeTo(b) self.succs[#self.succs + 1] = b; b.preds[#b.preds + 1] = self end
local UnionNode = {}; UnionNode.__index = UnionNode
function UnionNode.new(b, n) local u = setmetatable({block = b, dfs = n}, UnionNode); u.parent = u; return u end
function UnionNode:find()
  local p = self
  while p.parent ~= p do p = p.parent end
  local q = self
  while q.parent ~= p do local nx = q.parent; q.parent = p; q = nx end
  return p
end
local Finder = {}; Finder.__index = Finder
function Finder.new() return setmetatable({number = {}, last = {}, nodes = {}, loops = 0, depthSum = 0}, Finder) end
function Finder:dfs(b, current)
  self.nodes[#self.nodes + 1] = UnionNode.new(b, current)
  self.last[#self.last + 1] = current
  self.number[b.id] = current
  local lastId = current
  for i = 1, #b.succs do
    local s = b.succs[i]
    if self.number[s.id] == nil then lastId = self:dfs(s, lastId + 1) end
  end
  self.last[self.number[b.id] + 1] = lastId
  return lastId
end
function Finder:isAncestor(w, v) return w <= v and v <= self.last[w + 1] end
function Finder:run(start)
  self.number = {}; self.last = {}; self.nodes = {}
  local count = self:dfs(start, 0) + 1
  for w = count - 1, 0, -1 do
    local header = self.nodes[w + 1]
    local hb = header.block
    local body, bodySize = {}, 0
    local work = {}
    for i = 1, #hb.preds do
      local p = hb.preds[i]
      local v = self.number[p.id]
      if v ~= nil and self:isAncestor(w, v) and v ~= w then work[#work + 1] = self.nodes[v + 1]:find().dfs end
    end
    if #work > 0 then
      self.loops = self.loops + 1
      while #work > 0 do
        local x = work[#work]
        work[#work] = nil
        if not (body[x] or x == w) then
          body[x] = 1; bodySize = bodySize + 1
          local xb = self.nodes[x + 1].block
          for i = 1, #xb.preds do
            local p = xb.preds[i]
            local y = self.number[p.id]
            if y ~= nil and self:isAncestor(w, y) then
              local r = self.nodes[y + 1]:find().dfs
              if r ~= w and not body[r] then work[#work + 1] = r end
            end
          end
        end
      end
      self.depthSum = self.depthSum + bodySize
      for k, _ in pairs(body) do self.nodes[k + 1].parent = header end
    end
  end
end
local seed = 4242
local function rand(n) seed = (seed * 1103515245 + 12345) & 0x7fffffff; return (seed >> 8) % n end
local blocks = {}
local n = 400
for i = 0, n - 1 do blocks[i + 1] = Block.new(i) end
for i = 0, n - 2 do
  blocks[i + 1]:edgeTo(blocks[i + 2])
  if i % 5 == 4 then blocks[i + 1]:edgeTo(blocks[i - rand(4) + 1]) end
  if i % 17 == 3 then blocks[i + 1]:edgeTo(blocks[i - rand(i + 1) + 1]) end
  if i % 11 == 2 and i + 3 < n then blocks[i + 1]:edgeTo(blocks[i + 4]) end
end
local f = Finder.new()
local total = 0
for round = 1, 900 do f.loops = 0; f:run(blocks[1]); total = total + f.loops end
print(string.format("%d %d", total, f.depthSum))
