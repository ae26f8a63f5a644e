-- A class chain 30 levels deep: 1e5 objects and one call on each.
local seen = 0
local Level0 = {}
Level0.__index = Level0
function Level0:init() self.depth = seen end
function Level0:root() return self.depth + seen end
local classes = {[0] = Level0}
for i = 1, 30 do
    local class = setmetatable({}, classes[i - 1])
    class.__index = class
    local level = i
    class['at' .. i] = function(self) return self:root() + seen + level end
    classes[i] = class
end
local Level30 = classes[30]
local sum = 0
for i = 0, 100000 - 1 do
    seen = i & 3
    local o = setmetatable({}, Level30)
    o:init()
    sum = sum + o:at30()
end
print(sum)
