local n = 1200
local a, b = {}, {}
local seed = 13
for i = 1, n do
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    a[i] = (seed >> 16) % 4
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    b[i] = (seed >> 16) % 4
end
local rows = {}
for i = 0, n do
    local r = {cells = {}}
    for j = 0, n do r.cells[j] = 0 end
    rows[i] = r
end
for i = 1, n do
    local up, cur = rows[i - 1], rows[i]
    for j = 1, n do
        if a[i] == b[j] then cur.cells[j] = up.cells[j - 1] + 1
        else cur.cells[j] = up.cells[j] > cur.cells[j - 1] and up.cells[j] or cur.cells[j - 1] end
    end
end
local prev, nxt = {}, {}
for j = 0, n do prev[j] = j; nxt[j] = 0 end
for i = 1, n do
    nxt[0] = i
    for j = 1, n do
        local best = prev[j - 1] + (a[i] == b[j] and 0 or 1)
        local del = prev[j] + 1
        local ins = nxt[j - 1] + 1
        if del < best then best = del end
        if ins < best then best = ins end
        nxt[j] = best
    end
    prev, nxt = nxt, prev
end
print(string.format("%d %d", rows[n].cells[n], prev[n]))
