local words = {"cat", "dog", "bird", "fish", "frog"}
local parts = {}
local seed = 41
for i = 0, 399999 do
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    parts[#parts + 1] = words[(seed >> 5) % 5 + 1] .. " "
end
local text = table.concat(parts)
local n = #text
local total = 0
for w = 1, 5 do
    local count, possum, pos = 0, 0, 1
    while pos <= n do
        local at = string.find(text, words[w], pos, true)
        if not at then break end
        count = count + 1
        possum = possum + at - 1
        pos = at + #words[w]
    end
    print(string.format("%s %d %d", words[w], count, possum))
    total = total + count
end
print(string.format("%d %d", n, total))
