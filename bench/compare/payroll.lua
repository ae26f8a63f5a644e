-- A payroll run: employees of four kinds under departments kept by name,
-- monthly pay by virtual methods (hours, commission, bonus by team size),
-- raises that promote employees past a threshold into new objects, a
-- sorted pay slip per department built as text, and a yearly summary.
local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end
local Employee = class(nil)
function Employee.init(self, i, n, b) self.id = i; self.name = n; self.base = b; self.months = 0; return self end
function Employee.new(i, n, b) return Employee.init(setmetatable({}, Employee), i, n, b) end
function Employee:pay(month) return self.base end
function Employee:title() return "staff" end
function Employee:slip(month) return string.format("%-10s %-9s %7d", self.name, self:title(), self:pay(month)) end
local Hourly = class(Employee)
function Hourly.new(i, n, r)
  local e = Employee.init(setmetatable({}, Hourly), i, n, 0)
  e.rate = r
  return e
end
function Hourly:pay(month) return self.rate * (150 + (self.id * 7 + month * 3) % 40) end
function Hourly:title() return "hourly" end
local Sales = class(Employee)
function Sales.new(i, n, b)
  local e = Employee.init(setmetatable({}, Sales), i, n, b)
  e.sold = 0
  return e
end
function Sales:pay(month) return self.base + self.sold // 20 end
function Sales:title() return "sales" end
local Lead = class(Employee)
function Lead.new(i, n, b, t)
  local e = Employee.init(setmetatable({}, Lead), i, n, b)
  e.team = t
  return e
end
function Lead:pay(month) return self.base + self.team * 120 end
function Lead:title() return "lead" end
local Department = class(nil)
function Department.new(n) return setmetatable({name = n, staff = {}, paid = 0}, Department) end
function Department:hire(e) self.staff[#self.staff + 1] = e end
-- Insertion sort by the month's pay, highest first, ties by id.
function Department:sortByPay(month)
  local staff = self.staff
  for i = 2, #staff do
    local e = staff[i]
    local p = e:pay(month)
    local j = i - 1
    while j >= 1 and (staff[j]:pay(month) < p or (staff[j]:pay(month) == p and staff[j].id > e.id)) do
      staff[j + 1] = staff[j]
      j = j - 1
    end
    staff[j + 1] = e
  end
end
function Department:report(month)
  self:sortByPay(month)
  local out = "== " .. self.name .. "\n"
  local total = 0
  for i = 1, #self.staff do
    local e = self.staff[i]
    e.months = e.months + 1
    total = total + e:pay(month)
    if i <= 3 then out = out .. e:slip(month) .. "\n" end
  end
  self.paid = self.paid + total
  return out .. string.format("total %d\n", total)
end
local Company = class(nil)
function Company.new() return setmetatable({byName = {}, names = {}, seed = 11, next = 1}, Company) end
function Company:roll(n)
  self.seed = (self.seed * 75 + 74) % 65537
  return self.seed % n
end
function Company:dept(n)
  local d = self.byName[n]
  if d == nil then
    d = Department.new(n)
    self.byName[n] = d
    self.names[#self.names + 1] = n
  end
  return d
end
function Company:make(kind)
  local i = self.next
  self.next = self.next + 1
  local n = "emp" .. i
  if kind == 0 then return Hourly.new(i, n, 18 + self:roll(10)) end
  if kind == 1 then return Sales.new(i, n, 2000 + self:roll(500)) end
  if kind == 2 then
    local b = 4000 + self:roll(900)
    return Lead.new(i, n, b, 3 + self:roll(6))
  end
  return Employee.new(i, n, 3000 + self:roll(800))
end
-- Sales are made, and the best-selling salespeople become leads: the
-- old object leaves the department and a new one takes its place.
function Company:month(m)
  for k = 1, #self.names do
    local d = self.byName[self.names[k]]
    for i = 1, #d.staff do
      local e = d.staff[i]
      if e:title() == "sales" then
        e.sold = e.sold + 1000 + self:roll(9000)
        if e.sold > 90000 then d.staff[i] = Lead.new(e.id, e.name, e.base + 500, 2) end
      end
    end
  end
end
local c = Company.new()
local depts = {"tools", "garden", "kitchen", "lights", "paint", "floors"}
for i = 0, 2399 do c:dept(depts[i % 6 + 1]):hire(c:make(c:roll(4))) end
local check = 0
for m = 0, 119 do
  c:month(m)
  for k = 1, #c.names do
    local r = c.byName[c.names[k]]:report(m)
    check = (check * 31 + #r + r:byte(6)) % 1000003
    if m % 60 == 0 and k <= 2 then io.write(r) end
  end
end
for k = 1, #c.names do
  local d = c.byName[c.names[k]]
  check = (check * 31 + d.paid % 1000003) % 1000003
end
print(string.format("check %d", check))
