local rounds, n = 4, 100000
local m, size = {}, 0
local total = 0
local seed = 5
for r = 0, rounds - 1 do
    m, size = {}, 0
    for i = 0, n - 1 do
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        local k = seed % 200000
        local old = m[k]
        if old == nil then size = size + 1; old = 0 end
        m[k] = old + i % 7
    end
    local hits = 0
    for i = 0, n - 1 do if m[i * 2] ~= nil then hits = hits + 1 end end
    for i = 0, 199999, 3 do if m[i] ~= nil then m[i] = nil; size = size - 1 end end
    local ks, vs = 0, 0
    for k in pairs(m) do ks = ks + k end
    for _, v in pairs(m) do vs = vs + v end
    total = total + ks + vs + hits + size
end
print(string.format("%d %d", total, size))
