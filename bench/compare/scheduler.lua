local Task = {}
Task.__index = Task
function Task.new(i, p, w, at)
  return setmetatable({id = i, priority = p, work = w, arrival = at, wakeAt = 0, runs = 0}, Task)
end

local TaskQueue = {}
TaskQueue.__index = TaskQueue
function TaskQueue.new() return setmetatable({items = {}, first = 1, last = 0}, TaskQueue) end
function TaskQueue:push(t) self.last = self.last + 1; self.items[self.last] = t end
function TaskQueue:pop()
  local t = self.items[self.first]
  self.items[self.first] = nil
  self.first = self.first + 1
  return t
end
function TaskQueue:size() return self.last - self.first + 1 end

local seed = 23
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local Scheduler = {}
Scheduler.__index = Scheduler
function Scheduler.new()
  return setmetatable({queues = {TaskQueue.new(), TaskQueue.new(), TaskQueue.new()}, sleeping = {},
    clock = 0, nextId = 0, completed = 0, spawned = 0, turnaround = 0, longest = 0, switches = 0}, Scheduler)
end
function Scheduler:submit(priority, work)
  self.queues[priority + 1]:push(Task.new(self.nextId, priority, work, self.clock))
  self.nextId = self.nextId + 1
end
function Scheduler:wake()
  local i = 1
  local sleeping = self.sleeping
  while i <= #sleeping do
    local t = sleeping[i]
    if t.wakeAt <= self.clock then
      self.queues[t.priority + 1]:push(t)
      table.remove(sleeping, i)
    else
      i = i + 1
    end
  end
end
function Scheduler:pending()
  local q = self.queues
  return q[1]:size() + q[2]:size() + q[3]:size() + #self.sleeping
end
function Scheduler:step()
  local p = 0
  while p < 3 and self.queues[p + 1]:size() == 0 do p = p + 1 end
  if p == 3 then self.clock = self.clock + 1; return end
  local t = self.queues[p + 1]:pop()
  self.switches = self.switches + 1
  t.runs = t.runs + 1
  local quantum = 2 << p
  local run = t.work < quantum and t.work or quantum
  t.work = t.work - run
  self.clock = self.clock + run
  if t.work == 0 then
    self.completed = self.completed + 1
    local took = self.clock - t.arrival
    self.turnaround = (self.turnaround + took) % 1000000007
    if took > self.longest then self.longest = took end
    if t.id % 5 == 0 then
      self:submit((t.priority + 1) % 3, 1 + t.runs * 3)
      self.spawned = self.spawned + 1
    end
  elseif rand(4) == 0 then
    t.wakeAt = self.clock + 3 + rand(20)
    self.sleeping[#self.sleeping + 1] = t
  else
    if t.priority < 2 then t.priority = t.priority + 1 end
    self.queues[t.priority + 1]:push(t)
  end
end

local report = 0
for _ = 1, 4 do
  local s = Scheduler.new()
  while s.nextId < 30000 do
    if rand(100) < 25 then
      local p = rand(3)
      s:submit(p, 1 + rand(40))
    end
    s:wake()
    s:step()
  end
  while s:pending() > 0 do
    s:wake()
    s:step()
  end
  report = (report * 7 + s.turnaround + s.longest + s.switches) % 1000003
  print(string.format("%d %d %d %d %d %d", s.clock, s.completed, s.spawned, s.longest, s.switches, s.turnaround))
end
print(report)
