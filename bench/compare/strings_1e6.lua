-- Lua strings are immutable: the idiomatic builder is a table and concat.
local parts = {}
for i = 0, 1000000 - 1 do parts[#parts + 1] = tostring(i) end
print(#table.concat(parts))
