-- Shortest paths over a weighted grid: node objects hold their edges as
-- objects in a member array, and a binary heap class over a member array
-- of entry objects orders the frontier (stale entries are skipped, not
-- removed). Each source's run sums its distances and counts the entries
-- it pushed.
local Edge = {}
Edge.__index = Edge
function Edge.new(t, weight) return setmetatable({to = t, w = weight}, Edge) end
local Node = {}
Node.__index = Node
function Node.new(i) return setmetatable({id = i, dist = 0, done = 0, edges = {}}, Node) end
function Node:link(other, w) self.edges[#self.edges + 1] = Edge.new(other, w) end
local Entry = {}
Entry.__index = Entry
function Entry.new(n, d) return setmetatable({node = n, dist = d}, Entry) end
local Heap = {}
Heap.__index = Heap
function Heap.new() return setmetatable({items = {}, pushed = 0}, Heap) end
function Heap:empty() return #self.items == 0 end
function Heap:push(e)
  self.pushed = self.pushed + 1
  local items = self.items
  items[#items + 1] = e
  local i = #items - 1
  while i > 0 do
    local p = (i - 1) // 2
    if items[p + 1].dist <= e.dist then break end
    items[i + 1] = items[p + 1]
    i = p
  end
  items[i + 1] = e
end
function Heap:pop()
  local items = self.items
  local top = items[1]
  local last = items[#items]
  items[#items] = nil
  local n = #items
  if n > 0 then
    local i = 0
    while true do
      local c = 2 * i + 1
      if c >= n then break end
      if c + 1 < n and items[c + 2].dist < items[c + 1].dist then c = c + 1 end
      if last.dist <= items[c + 1].dist then break end
      items[i + 1] = items[c + 1]
      i = c
    end
    items[i + 1] = last
  end
  return top
end
local Graph = {}
Graph.__index = Graph
function Graph.new(width, height)
  local g = setmetatable({nodes = {}, seed = 7}, Graph)
  for i = 0, width * height - 1 do g.nodes[#g.nodes + 1] = Node.new(i) end
  for y = 0, height - 1 do
    for x = 0, width - 1 do
      local n = g.nodes[y * width + x + 1]
      if x + 1 < width then g:connect(n, g.nodes[y * width + x + 2]) end
      if y + 1 < height then g:connect(n, g.nodes[(y + 1) * width + x + 1]) end
    end
  end
  return g
end
function Graph:next()
  self.seed = (self.seed * 75 + 74) % 65537
  return self.seed
end
function Graph:connect(a, b)
  local w = 1 + self:next() % 9
  a:link(b, w)
  b:link(a, w + self:next() % 3)
end
-- The sum of the distances from source to every node, and the heap's
-- pushes, as (sum % 1000000) * 1000 + pushes % 1000.
function Graph:run(source)
  local nodes = self.nodes
  for i = 1, #nodes do
    nodes[i].dist = 1000000000
    nodes[i].done = 0
  end
  local heap = Heap.new()
  nodes[source + 1].dist = 0
  heap:push(Entry.new(nodes[source + 1], 0))
  while not heap:empty() do
    local e = heap:pop()
    local n = e.node
    if n.done == 0 then
      n.done = 1
      for k = 1, #n.edges do
        local edge = n.edges[k]
        local d = n.dist + edge.w
        if d < edge.to.dist then
          edge.to.dist = d
          heap:push(Entry.new(edge.to, d))
        end
      end
    end
  end
  local sum = 0
  for i = 1, #nodes do sum = sum + nodes[i].dist end
  return (sum % 1000000) * 1000 + heap.pushed % 1000
end
local g = Graph.new(60, 60)
local check = 0
for s = 0, 23 do
  local r = g:run((s * 149) % 3600)
  check = (check * 31 + r) % 1000003
  if s % 8 == 0 then print(string.format("source %d: %d", (s * 149) % 3600, r)) end
end
print(string.format("check %d", check))
