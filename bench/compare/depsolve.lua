local Requirement = {}
Requirement.__index = Requirement
function Requirement.new(n, v) return setmetatable({name = n, least = v}, Requirement) end

local Package = {}
Package.__index = Package
function Package.new(i, n, s)
  return setmetatable({id = i, name = n, version = 1, size = s, needs = {}, users = {}, visiting = 0, done = 0, stale = false}, Package)
end
function Package:need(n, v) self.needs[#self.needs + 1] = Requirement.new(n, v) end

local Registry = {}
Registry.__index = Registry
function Registry.new() return setmetatable({byName = {}, all = {}, missing = 0}, Registry) end
function Registry:add(p)
  self.byName[p.name] = p
  self.all[#self.all + 1] = p
end
function Registry:find(name) return self.byName[name] end
function Registry:link()
  for _, p in ipairs(self.all) do
    for _, r in ipairs(p.needs) do
      local q = self:find(r.name)
      if q == nil then self.missing = self.missing + 1
      else q.users[#q.users + 1] = p.id end
    end
  end
end

local Plan = {}
Plan.__index = Plan
function Plan.new() return setmetatable({order = {}, cycles = 0, missing = 0, outdated = 0, bytes = 0}, Plan) end

local Resolver = {}
Resolver.__index = Resolver
function Resolver.new(r) return setmetatable({registry = r, stamp = 0}, Resolver) end
function Resolver:resolve(wanted)
  self.stamp = self.stamp + 1
  local plan = Plan.new()
  for _, p in ipairs(wanted) do self:visit(p, plan) end
  return plan
end
function Resolver:visit(p, plan)
  local stamp = self.stamp
  if p.done == stamp then return end
  if p.visiting == stamp then
    plan.cycles = plan.cycles + 1
    return
  end
  p.visiting = stamp
  for _, r in ipairs(p.needs) do
    local q = self.registry:find(r.name)
    if q == nil then
      plan.missing = plan.missing + 1
    else
      if q.version < r.least then plan.outdated = plan.outdated + 1 end
      self:visit(q, plan)
    end
  end
  p.done = stamp
  plan.order[#plan.order + 1] = p
  plan.bytes = plan.bytes + p.size
end

local function upgrade(reg, p)
  p.version = p.version + 1
  local queue = {p}
  local marked = 0
  local head = 1
  while head <= #queue do
    local q = queue[head]
    for _, id in ipairs(q.users) do
      local u = reg.all[id + 1]
      if not u.stale then
        u.stale = true
        marked = marked + 1
        queue[#queue + 1] = u
      end
    end
    head = head + 1
  end
  return marked
end

local seed = 71
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end
local function nameOf(layer, i) return "lib" .. layer .. "-" .. i end

local layers = 8
local width = 250
local reg = Registry.new()
for layer = 0, layers - 1 do
  for i = 0, width - 1 do reg:add(Package.new(layer * width + i, nameOf(layer, i), 10 + rand(500))) end
end
for layer = 1, layers - 1 do
  for i = 0, width - 1 do
    local p = reg.all[layer * width + i + 1]
    local count = 2 + rand(4)
    for k = 1, count do
      local below = rand(layer)
      local which = rand(width)
      p:need(nameOf(below, which), 1 + rand(3))
    end
    local odd = rand(50)
    if odd == 0 then p:need("ghost" .. i, 1)
    elseif odd == 1 and layer + 1 < layers then
      local q = reg.all[(layer + 1) * width + rand(width) + 1]
      p:need(q.name, 1)
      q:need(p.name, 1)
    end
  end
end
reg:link()
local resolver = Resolver.new(reg)
local planned, cycles, missing, outdated, staled, trace, bytes = 0, 0, 0, 0, 0, 0, 0
for round = 0, 5999 do
  local wanted = {}
  local count = 1 + rand(4)
  for k = 1, count do
    local layer = layers - 1 - rand(3)
    wanted[k] = reg.all[layer * width + rand(width) + 1]
  end
  local plan = resolver:resolve(wanted)
  local order = plan.order
  planned = planned + #order
  cycles = cycles + plan.cycles
  missing = missing + plan.missing
  outdated = outdated + plan.outdated
  bytes = bytes + plan.bytes
  for i = 1, #order, 7 do trace = (trace * 31 + order[i].id) % 1000003 end
  if round % 5 == 4 then
    staled = staled + upgrade(reg, reg.all[rand(width * 3) + 1])
    if round % 50 == 49 then
      for _, p in ipairs(reg.all) do p.stale = false end
    end
  end
end
local versions = 0
for _, p in ipairs(reg.all) do versions = versions + p.version end
print(string.format("%d %d %d %d", #reg.all, reg.missing, versions, staled))
print(string.format("%d %d %d %d %d %d", planned, cycles, missing, outdated, bytes, trace))
