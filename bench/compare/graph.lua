local Edge = {}
Edge.__index = Edge
function Edge.new(t, w) return setmetatable({to = t, weight = w}, Edge) end
local Node = {}
Node.__index = Node
function Node.new(i) return setmetatable({id = i, dist = 0, edges = {}}, Node) end
local Item = {}
Item.__index = Item
function Item.new(d, n) return setmetatable({dist = d, node = n}, Item) end
function Item:before(o) return self.dist < o.dist or (self.dist == o.dist and self.node < o.node) end

local Heap = {}
Heap.__index = Heap
function Heap.new() return setmetatable({items = {}}, Heap) end
function Heap:empty() return #self.items == 0 end
function Heap:push(it)
  local items = self.items
  local i = #items + 1
  items[i] = it
  while i > 1 do
    local parent = i // 2
    if not items[i]:before(items[parent]) then break end
    items[i], items[parent] = items[parent], items[i]
    i = parent
  end
end
function Heap:pop()
  local items = self.items
  local top = items[1]
  local n = #items - 1
  items[1] = items[n + 1]
  items[n + 1] = nil
  local i = 1
  while true do
    local l = 2 * i
    if l > n then break end
    local m = l
    if l + 1 <= n and items[l + 1]:before(items[l]) then m = l + 1 end
    if not items[m]:before(items[i]) then break end
    items[i], items[m] = items[m], items[i]
    i = m
  end
  return top
end

local Graph = {}
Graph.__index = Graph
function Graph.new(n)
  local nodes = {}
  for i = 0, n - 1 do nodes[i] = Node.new(i) end
  return setmetatable({nodes = nodes, n = n, pops = 0}, Graph)
end
function Graph:connect(a, b, w)
  local ea, eb = self.nodes[a].edges, self.nodes[b].edges
  ea[#ea + 1] = Edge.new(b, w)
  eb[#eb + 1] = Edge.new(a, w)
end
function Graph:dijkstra(source)
  local nodes = self.nodes
  for i = 0, self.n - 1 do nodes[i].dist = 1000000000 end
  nodes[source].dist = 0
  local heap = Heap.new()
  heap:push(Item.new(0, source))
  while not heap:empty() do
    local it = heap:pop()
    self.pops = self.pops + 1
    local u = nodes[it.node]
    if it.dist <= u.dist then
      local edges = u.edges
      for k = 1, #edges do
        local e = edges[k]
        local d = u.dist + e.weight
        local v = nodes[e.to]
        if d < v.dist then
          v.dist = d
          heap:push(Item.new(d, e.to))
        end
      end
    end
  end
  local sum = 0
  for i = 0, self.n - 1 do sum = (sum + nodes[i].dist) % 1000000007 end
  return sum
end
function Graph:bfs(source)
  local nodes = self.nodes
  for i = 0, self.n - 1 do nodes[i].dist = -1 end
  local queue = {}
  local head = 1
  nodes[source].dist = 0
  queue[1] = nodes[source]
  local far = 0
  while head <= #queue do
    local u = queue[head]
    head = head + 1
    for _, e in ipairs(u.edges) do
      local v = nodes[e.to]
      if v.dist < 0 then
        v.dist = u.dist + 1
        if v.dist > far then far = v.dist end
        queue[#queue + 1] = v
      end
    end
  end
  return far * 100000 + #queue
end

local seed = 31
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local total, pops = 0, 0
for _ = 1, 5 do
  local n = 3000
  local g = Graph.new(n)
  for i = 0, n - 1 do
    g:connect(i, (i + 1) % n, 50 + rand(50))
    for _ = 1, 3 do
      local to = rand(n)
      g:connect(i, to, 1 + rand(100))
    end
  end
  for _ = 1, 3 do
    local src = rand(n)
    total = (total + g:dijkstra(src)) % 1000000007
    total = (total + g:bfs(src)) % 1000000007
  end
  pops = pops + g.pops
end
print(string.format("%d %d", total, pops))
