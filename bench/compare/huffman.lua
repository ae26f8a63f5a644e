local HNode = {}
HNode.__index = HNode
function HNode.new(w, o, s) return setmetatable({weight = w, order = o, symbol = s, left = nil, right = nil}, HNode) end
function HNode:before(b) return self.weight < b.weight or (self.weight == b.weight and self.order < b.order) end

local Coder = {}
Coder.__index = Coder
function Coder.new(counts)
  local c = setmetatable({codes = {}, longest = 0, leaves = {}, merged = {}, nextLeaf = 1, nextMerged = 1}, Coder)
  local leaves = c.leaves
  local order = 0
  for s = 0, #counts - 1 do
    if counts[s + 1] > 0 then
      local n = HNode.new(counts[s + 1], order, s)
      order = order + 1
      local at = #leaves + 1
      leaves[at] = n
      while at > 1 and n:before(leaves[at - 1]) do
        leaves[at] = leaves[at - 1]
        at = at - 1
      end
      leaves[at] = n
    end
  end
  while (#leaves - c.nextLeaf + 1) + (#c.merged - c.nextMerged + 1) > 1 do
    local a = c:take()
    local b = c:take()
    local n = HNode.new(a.weight + b.weight, order, -1)
    order = order + 1
    n.left = a
    n.right = b
    c.merged[#c.merged + 1] = n
  end
  c.root = c:take()
  for s = 1, #counts do c.codes[s] = "" end
  c:fill(c.root, "")
  return c
end
function Coder:take()
  local leaves, merged = self.leaves, self.merged
  if self.nextMerged > #merged or (self.nextLeaf <= #leaves and leaves[self.nextLeaf]:before(merged[self.nextMerged])) then
    self.nextLeaf = self.nextLeaf + 1
    return leaves[self.nextLeaf - 1]
  end
  self.nextMerged = self.nextMerged + 1
  return merged[self.nextMerged - 1]
end
function Coder:fill(n, prefix)
  if n.symbol >= 0 then
    self.codes[n.symbol + 1] = prefix
    if #prefix > self.longest then self.longest = #prefix end
    return
  end
  self:fill(n.left, prefix .. "0")
  self:fill(n.right, prefix .. "1")
end
function Coder:encode(text, from, to, bits)
  local codes = self.codes
  for i = from + 1, to do
    local code = codes[text[i] + 1]
    for j = 1, #code do bits[#bits + 1] = string.byte(code, j) == 49 and 1 or 0 end
  end
end
function Coder:decode(bits, out)
  local root = self.root
  local n = root
  for i = 1, #bits do
    if bits[i] == 1 then n = n.right else n = n.left end
    if n.symbol >= 0 then
      out[#out + 1] = n.symbol
      n = root
    end
  end
end

local seed = 37
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local check = 0
for round = 0, 5 do
  local text = {}
  for i = 1, 90000 do
    local s = rand(40)
    for k = 0, round % 3 do
      local t = rand(40)
      if t < s then s = t end
    end
    text[i] = s
  end
  local block = 1000 * (round + 1)
  local back = {}
  local total, longest, first = 0, 0, ""
  for from = 0, #text - 1, block do
    local to = from + block < #text and from + block or #text
    local counts = {}
    for s = 1, 40 do counts[s] = 0 end
    for i = from + 1, to do counts[text[i] + 1] = counts[text[i] + 1] + 1 end
    local coder = Coder.new(counts)
    if coder.longest > longest then longest = coder.longest end
    if from == 0 then first = coder.codes[1] end
    local bits = {}
    coder:encode(text, from, to, bits)
    total = total + #bits
    coder:decode(bits, back)
  end
  local wrong = #back == #text and 0 or 1
  local sum = 0
  for i = 1, #back do
    if back[i] ~= text[i] then wrong = wrong + 1 end
    sum = (sum * 3 + back[i]) % 1000003
  end
  print(string.format("%d %d %d %d %s %d", round, total, longest, wrong, first, sum))
  check = (check * 31 + total + sum) % 1000003
end
print(check)
