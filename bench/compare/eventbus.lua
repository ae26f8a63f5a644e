local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end

local Event = class(nil)
function Event.new(t, v, h) return setmetatable({topic = t, value = v, hops = h}, Event) end

local Listener = class(nil)
function Listener:start(i)
  self.id = i; self.active = true; self.seen = 0
  return self
end
function Listener:onEvent(e, bus) end
function Listener:score() return self.seen end

local Counter = class(Listener)
function Counter.new(i) return setmetatable({}, Counter):start(i) end
function Counter:onEvent(e, bus) self.seen = self.seen + 1 end

local Summer = class(Listener)
function Summer.new(i)
  local s = setmetatable({}, Summer):start(i)
  s.total = 0
  return s
end
function Summer:onEvent(e, bus)
  self.seen = self.seen + 1
  self.total = (self.total + e.value * self.seen) % 1000003
end
function Summer:score() return self.total end

local Window = class(Listener)
function Window.new(i)
  local w = setmetatable({}, Window):start(i)
  w.values = {}
  for k = 1, 8 do w.values[k] = 0 end
  w.pos = 0
  w.peak = 0
  return w
end
function Window:onEvent(e, bus)
  self.seen = self.seen + 1
  local values = self.values
  values[self.pos + 1] = e.value
  self.pos = (self.pos + 1) % 8
  local sum = 0
  for k = 1, 8 do sum = sum + values[k] end
  if sum > self.peak then self.peak = sum end
end
function Window:score() return self.peak end

local Relay = class(Listener)
function Relay.new(i, t, d)
  local r = setmetatable({}, Relay):start(i)
  r.target = t
  r.divisor = d
  return r
end
function Relay:onEvent(e, bus)
  self.seen = self.seen + 1
  if e.hops < 2 and e.value % self.divisor == 0 then
    bus:post(Event.new(self.target, (e.value * 3 + self.id) % 1000, e.hops + 1))
  end
end

local OneShot = class(Listener)
function OneShot.new(i, n)
  local o = setmetatable({}, OneShot):start(i)
  o.limit = n
  o.last = 0
  return o
end
function OneShot:onEvent(e, bus)
  self.seen = self.seen + 1
  self.last = e.value
  if self.seen >= self.limit then self.active = false end
end
function OneShot:score() return self.last end

local Channel = class(nil)
function Channel.new(t) return setmetatable({topic = t, listeners = {}, delivered = 0}, Channel) end
function Channel:dispatch(e, bus)
  local listeners = self.listeners
  local gone = 0
  for i = 1, #listeners do
    local l = listeners[i]
    if l.active then
      l:onEvent(e, bus)
      self.delivered = self.delivered + 1
    end
    if not l.active then gone = gone + 1 end
  end
  if gone > 0 then
    local n = #listeners
    local k = 0
    for i = 1, n do
      if listeners[i].active then
        k = k + 1
        listeners[k] = listeners[i]
      end
    end
    for i = n, k + 1, -1 do listeners[i] = nil end
  end
end

local Bus = class(nil)
function Bus.new() return setmetatable({channels = {}, queue = {}, posted = 0, unheard = 0}, Bus) end
function Bus:subscribe(topic, l)
  local c = self.channels[topic]
  if c == nil then
    c = Channel.new(topic)
    self.channels[topic] = c
  end
  c.listeners[#c.listeners + 1] = l
end
function Bus:post(e)
  self.queue[#self.queue + 1] = e
  self.posted = self.posted + 1
end
function Bus:run()
  local queue = self.queue
  local head = 1
  while head <= #queue do
    local e = queue[head]
    local c = self.channels[e.topic]
    if c == nil or #c.listeners == 0 then self.unheard = self.unheard + 1
    else c:dispatch(e, self) end
    head = head + 1
  end
  self.queue = {}
end

local seed = 5
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local topics = {}
local all = {}
local function makeListener(id)
  local kind = rand(20)
  if kind < 6 then return Counter.new(id) end
  if kind < 10 then return Summer.new(id) end
  if kind < 14 then return Window.new(id) end
  if kind < 17 then return OneShot.new(id, 5 + rand(200)) end
  local target = topics[rand(#topics) + 1]
  return Relay.new(id, target, 3 + rand(5))
end
local function join(bus)
  local l = makeListener(#all)
  all[#all + 1] = l
  bus:subscribe(topics[rand(#topics - 1) + 1], l)
end

for name in string.gmatch("input.key input.mouse input.pad net.packet net.error net.close timer.fast timer.slow audio.end log.info log.warn log.error ui.click ui.hover", "%S+") do
  topics[#topics + 1] = name
end
topics[#topics + 1] = "debug.trace"
local bus = Bus.new()
for i = 1, 300 do join(bus) end
for tick = 0, 2999 do
  for k = 1, 30 do
    local topic = topics[rand(#topics) + 1]
    bus:post(Event.new(topic, rand(1000), 0))
  end
  bus:run()
  if tick % 10 == 9 then join(bus) end
end
local delivered, subscribed, spread = 0, 0, 0
for _, t in ipairs(topics) do
  local c = bus.channels[t]
  if c ~= nil then
    delivered = delivered + c.delivered
    subscribed = subscribed + #c.listeners
    spread = (spread * 31 + c.delivered) % 1000003
  end
end
local scores, active = 0, 0
for _, l in ipairs(all) do
  scores = (scores * 7 + l:score()) % 1000003
  if l.active then active = active + 1 end
end
print(string.format("%d %d %d %d", bus.posted, bus.unheard, delivered, spread))
print(string.format("%d %d %d %d", #all, subscribed, active, scores))
