local counts = {}
local seed = 7
for i = 1, 1000000 do
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    local word = "w" .. (seed % 100000)
    counts[word] = (counts[word] or 0) + 1
end
local keys = {}
for k in pairs(counts) do keys[#keys + 1] = k end
table.sort(keys)
local total, most, common = 0, 0, ""
for _, k in ipairs(keys) do
    local c = counts[k]
    total = total + c * #k
    if c > most then most, common = c, k end
end
local n = #keys
print(n .. " " .. total .. " " .. common .. " " .. most .. " " .. keys[n // 2 + 1])
