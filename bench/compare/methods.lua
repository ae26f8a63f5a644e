local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({total = 0}, Counter) end
function Counter:add(k) self.total = self.total + k end
local c = Counter.new()
for i = 0, 10000000 - 1 do c:add(i & 7) end
print(c.total)
