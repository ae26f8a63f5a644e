local Entry = {}
Entry.__index = Entry
function Entry.new(k, v) return setmetatable({key = k, value = v, prev = nil, next = nil}, Entry) end

local LruCache = {}
LruCache.__index = LruCache
function LruCache.new(cap)
  local head, tail = Entry.new(-1, 0), Entry.new(-1, 0)
  head.next = tail
  tail.prev = head
  return setmetatable({capacity = cap, hits = 0, misses = 0, evictions = 0, count = 0,
    head = head, tail = tail, index = {}}, LruCache)
end
function LruCache:unlink(e)
  e.prev.next = e.next
  e.next.prev = e.prev
end
function LruCache:pushFront(e)
  local head = self.head
  e.next = head.next
  e.prev = head
  head.next.prev = e
  head.next = e
end
function LruCache:get(key)
  local e = self.index[key]
  if e == nil then
    self.misses = self.misses + 1
    return -1
  end
  self.hits = self.hits + 1
  self:unlink(e)
  self:pushFront(e)
  return e.value
end
function LruCache:put(key, value)
  local e = self.index[key]
  if e ~= nil then
    e.value = value
    self:unlink(e)
    self:pushFront(e)
    return
  end
  if self.count >= self.capacity then
    local old = self.tail.prev
    self:unlink(old)
    self.index[old.key] = nil
    self.count = self.count - 1
    self.evictions = self.evictions + 1
  end
  e = Entry.new(key, value)
  self.index[key] = e
  self.count = self.count + 1
  self:pushFront(e)
end
function LruCache:signature()
  local s, pos = 0, 1
  local e = self.head.next
  while e ~= self.tail do
    s = (s + e.key * pos + e.value) % 1000003
    pos = pos + 1
    e = e.next
  end
  return s
end

local seed = 11
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end
local function nextKey(space)
  if rand(10) < 7 then return rand(space // 10) end
  return rand(space)
end

local sizes = {100, 700, 5000}
local report = 0
for round = 0, 1 do
  for s = 1, #sizes do
    local cache = LruCache.new(sizes[s])
    for i = 0, 149999 do
      local k = nextKey(20000)
      local v = cache:get(k)
      if v < 0 then cache:put(k, (k * 7 + i) % 1000)
      elseif rand(8) == 0 then cache:put(k, (v + i) % 1000) end
    end
    local sig = cache:signature()
    print(string.format("%d %d %d %d %d", sizes[s], cache.hits, cache.misses, cache.evictions, sig))
    report = (report * 31 + cache.hits + sig) % 1000003
  end
end
print(report)
