local n = 200000
local function build(piece)
    local t = {}
    for i = 0, n - 1 do t[#t + 1] = piece(i) end
    return table.concat(t)
end
local a = build(function(i) return "n" .. i .. "\n" end)
local b = build(function(i) return tostring(i) end)
local c = build(function(i) return i .. "," end)
local log = {text = {}}
function log:add(i) self.text[#self.text + 1] = i .. ";" end
for i = 0, n - 1 do log:add(i) end
local logText = table.concat(log.text)
local parts = {{}, {}}
for i = 0, n - 1 do local p = parts[(i & 1) + 1]; p[#p + 1] = tostring(i) end
local even, odd = table.concat(parts[1]), table.concat(parts[2])
local keyed = {k = {}}
for i = 0, n - 1 do local p = keyed["k"]; p[#p + 1] = tostring(i) end
local k = table.concat(keyed["k"])
local d = build(function(i) return tostring(i) end)
print(string.format("%d %d %d %d %d %d %d %d", #a, #b, #c, #logText, #even, #odd, #k, #d))
