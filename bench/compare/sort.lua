local values = {}
local seed = 42
for i = 1, 1000000 do
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    values[i] = seed % 1000000
end
table.sort(values)
local sum = 0
for i = 1, 1000000, 1000 do sum = sum + values[i] end
print(string.format("%d %d %d", values[1], values[1000000], sum))
