local Permuter = {}
Permuter.__index = Permuter
function Permuter.new(n)
  local p = setmetatable({items = {}, count = 0, derangements = 0, check = 0}, Permuter)
  for i = 1, n do p.items[i] = i - 1 end
  return p
end
function Permuter:swap(i, j)
  local items = self.items
  local t = items[i + 1]
  items[i + 1] = items[j + 1]
  items[j + 1] = t
end
function Permuter:visit()
  self.count = self.count + 1
  local items = self.items
  local fixed = 0
  for i = 1, #items do
    if items[i] == i - 1 then fixed = fixed + 1 end
  end
  if fixed == 0 then self.derangements = self.derangements + 1 end
  self.check = (self.check * 3 + fixed + items[1] * items[#items]) % 1000003
end
function Permuter:permute(k)
  local n = #self.items
  if k == n then
    self:visit()
    return
  end
  for i = k, n - 1 do
    self:swap(k, i)
    self:permute(k + 1)
    self:swap(k, i)
  end
end

local total, count = 0, 0
for round = 0, 1 do
  for n = 1, 9 do
    local p = Permuter.new(n)
    p:permute(0)
    count = count + p.count
    total = (total * 11 + p.derangements + p.check) % 1000003
    if round == 0 then print(string.format("%d %d %d", n, p.count, p.derangements)) end
  end
end
print(string.format("%d %d", count, total))
