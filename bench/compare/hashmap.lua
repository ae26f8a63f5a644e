local Entry = {}
Entry.__index = Entry
function Entry.new(k, v, n) return setmetatable({key = k, value = v, next = n}, Entry) end

local HashMap = {}
HashMap.__index = HashMap
function HashMap.new(size)
  local buckets = {}
  for i = 1, size do buckets[i] = false end
  return setmetatable({buckets = buckets, size = size, count = 0, grown = 0}, HashMap)
end
function HashMap:slot(key) return key % self.size + 1 end
function HashMap:put(key, value)
  local h = self:slot(key)
  local buckets = self.buckets
  local e = buckets[h]
  while e do
    if e.key == key then
      e.value = value
      return
    end
    e = e.next
  end
  buckets[h] = Entry.new(key, value, buckets[h])
  self.count = self.count + 1
  if self.count * 4 > self.size * 3 then self:grow() end
end
function HashMap:get(key, missing)
  local e = self.buckets[self:slot(key)]
  while e do
    if e.key == key then return e.value end
    e = e.next
  end
  return missing
end
function HashMap:remove(key)
  local h = self:slot(key)
  local buckets = self.buckets
  local prev = false
  local e = buckets[h]
  while e do
    if e.key == key then
      if not prev then buckets[h] = e.next else prev.next = e.next end
      self.count = self.count - 1
      return 1
    end
    prev = e
    e = e.next
  end
  return 0
end
function HashMap:grow()
  local size = self.size * 2 + 1
  local fresh = {}
  for i = 1, size do fresh[i] = false end
  local buckets = self.buckets
  for i = 1, self.size do
    local e = buckets[i]
    while e do
      local after = e.next
      local h = e.key % size + 1
      e.next = fresh[h]
      fresh[h] = e
      e = after
    end
  end
  self.buckets = fresh
  self.size = size
  self.grown = self.grown + 1
end
function HashMap:longest()
  local most = 0
  local buckets = self.buckets
  for i = 1, self.size do
    local n = 0
    local e = buckets[i]
    while e do
      n = n + 1
      e = e.next
    end
    if n > most then most = n end
  end
  return most
end
function HashMap:sum()
  local s = 0
  local buckets = self.buckets
  for i = 1, self.size do
    local e = buckets[i]
    while e do
      s = (s + e.key * 7 + e.value) % 1000003
      e = e.next
    end
  end
  return s
end

local seed = 17
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end
local function key(space) return rand(space) * 7919 % 1000003 end

local report = 0
for round = 0, 2 do
  local map = HashMap.new(10)
  local space = 60000 + round * 40000
  for i = 0, 69999 do map:put(key(space), i) end
  local found, hits = 0, 0
  for i = 0, 119999 do
    local v = map:get(key(space), -1)
    if v >= 0 then
      hits = hits + 1
      found = (found + v) % 1000003
    end
  end
  local removed = 0
  for i = 0, 49999 do removed = removed + map:remove(key(space)) end
  for i = 0, 29999 do
    local k = key(space)
    map:put(k, map:get(k, 0) + 1)
  end
  print(string.format("%d %d %d %d %d %d %d %d", map.count, map.size, map.grown, hits, found, removed, map:longest(), map:sum()))
  report = (report * 31 + map:sum() + hits) % 1000003
end
print(report)
