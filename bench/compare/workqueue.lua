local memo = {}
local msize = 0
local function steps(n)
    if n == 1 then return 0 end
    if n < 1000000 then
        local known = memo[n]
        if known ~= nil then return known end
        local r = 1 + steps(n % 2 == 0 and n // 2 or 3 * n + 1)
        if memo[n] == nil then msize = msize + 1 end
        memo[n] = r
        return r
    end
    return 1 + steps(n % 2 == 0 and n // 2 or 3 * n + 1)
end
local q = {}
for i = 0, 499 do q[#q + 1] = i end
local sum = 0
for i = 0, 299999 do
    local v = table.remove(q, 1)
    sum = sum + v
    q[#q + 1] = (v * 31 + i) % 100000
end
local best, arg = 0, 0
for n = 1, 299999 do
    local s = steps(n)
    if s > best then best = s; arg = n end
end
print(string.format("%d %d %d %d %d", sum, #q, best, arg, msize))
