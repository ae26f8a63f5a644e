local Customer = {}
Customer.__index = Customer
function Customer.new(i, at, n) return setmetatable({id = i, arrival = at, need = n}, Customer) end

local Server = {}
Server.__index = Server
function Server.new(i) return setmetatable({id = i, busy = 0, served = 0, current = nil}, Server) end

local Event = {}
Event.__index = Event
function Event:fire(d) end
function Event:before(o) return self.time < o.time or (self.time == o.time and self.seq < o.seq) end

local Arrival = setmetatable({}, {__index = Event})
Arrival.__index = Arrival
function Arrival.new(t, c) return setmetatable({time = t, seq = 0, who = c}, Arrival) end
function Arrival:fire(d) d:arrive(self.who) end

local Departure = setmetatable({}, {__index = Event})
Departure.__index = Departure
function Departure.new(t, s) return setmetatable({time = t, seq = 0, server = s}, Departure) end
function Departure:fire(d) d:depart(self.server) end

local EventHeap = {}
EventHeap.__index = EventHeap
function EventHeap.new() return setmetatable({items = {}, n = 0}, EventHeap) end
function EventHeap:push(e)
  local items = self.items
  self.n = self.n + 1
  items[self.n] = e
  local i = self.n
  while i > 1 do
    local p = i // 2
    if not items[i]:before(items[p]) then break end
    items[i], items[p] = items[p], items[i]
    i = p
  end
end
function EventHeap:pop()
  local items = self.items
  local top = items[1]
  local n = self.n - 1
  items[1] = items[self.n]
  items[self.n] = nil
  self.n = n
  local i = 1
  while 2 * i <= n do
    local m = 2 * i
    if m + 1 <= n and items[m + 1]:before(items[m]) then m = m + 1 end
    if not items[m]:before(items[i]) then break end
    items[i], items[m] = items[m], items[i]
    i = m
  end
  return top
end
function EventHeap:size() return self.n end

local seed = 17
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local Desk = {}
Desk.__index = Desk
function Desk.new(count, customers)
  local d = setmetatable({events = EventHeap.new(), servers = {}, idle = {}, line = {}, lineHead = 1, lineTail = 0,
    now = 0, seq = 0, created = 0, total = customers, done = 0, waited = 0, longest = 0, longestLine = 0}, Desk)
  for i = 0, count - 1 do
    local s = Server.new(i)
    d.servers[#d.servers + 1] = s
    d.idle[#d.idle + 1] = s
  end
  return d
end
function Desk:schedule(e)
  e.seq = self.seq
  self.seq = self.seq + 1
  self.events:push(e)
end
function Desk:nextArrival()
  if self.created == self.total then return end
  local gap = rand(10)
  local need = 5 + rand(40)
  self:schedule(Arrival.new(self.now + gap, Customer.new(self.created, self.now, need)))
  self.created = self.created + 1
end
function Desk:start(s, c)
  local w = self.now - c.arrival
  self.waited = (self.waited + w) % 1000003
  if w > self.longest then self.longest = w end
  s.current = c
  s.busy = s.busy + c.need
  self:schedule(Departure.new(self.now + c.need, s))
end
function Desk:arrive(c)
  c.arrival = self.now
  local idle = self.idle
  if #idle > 0 then
    local s = idle[#idle]
    idle[#idle] = nil
    self:start(s, c)
  else
    self.lineTail = self.lineTail + 1
    self.line[self.lineTail] = c
    local waiting = self.lineTail - self.lineHead + 1
    if waiting > self.longestLine then self.longestLine = waiting end
  end
  self:nextArrival()
end
function Desk:depart(s)
  s.served = s.served + 1
  self.done = self.done + 1
  s.current = nil
  if self.lineHead <= self.lineTail then
    local c = self.line[self.lineHead]
    self.line[self.lineHead] = nil
    self.lineHead = self.lineHead + 1
    self:start(s, c)
  else
    self.idle[#self.idle + 1] = s
  end
end
function Desk:run()
  self:nextArrival()
  local events = self.events
  while events:size() > 0 do
    local e = events:pop()
    self.now = e.time
    e:fire(self)
  end
end

local report = 0
for count = 4, 7 do
  local d = Desk.new(count, 40000)
  d:run()
  local spread = 0
  for i = 1, #d.servers do
    local s = d.servers[i]
    spread = (spread + s.served * i + s.busy % 1000) % 1000003
  end
  print(string.format("%d %d %d %d %d %d %d", count, d.now, d.done, d.waited, d.longest, d.longestLine, spread))
  report = (report * 31 + d.waited + spread) % 1000003
end
print(report)
