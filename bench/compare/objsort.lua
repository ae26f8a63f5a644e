local n = 100000
local items, ints = {}, {}
local seed = 11
for i = 0, n - 1 do
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    items[#items + 1] = {key = seed % 5000, tag = i}
    ints[#ints + 1] = seed % 1000000
end
table.sort(items, function(a, b) return a.key < b.key or (a.key == b.key and a.tag < b.tag) end)
table.sort(ints)
local i, j = 1, n
while i < j do ints[i], ints[j] = ints[j], ints[i]; i = i + 1; j = j - 1 end
local sum = 0
for k = 1, n, 100 do sum = sum + items[k].key * 7 + items[k].tag end
local function find(t, v) for k = 1, #t do if t[k] == v then return k - 1 end end return -1 end
local found = 0
for k = 0, 299 do found = found + find(ints, ints[(k * 331) % n + 1]) end
print(string.format("%d %d %d %d %d %d", items[1].key, items[n].tag, ints[1], ints[n], sum, found))
