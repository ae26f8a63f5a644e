local find, sub = string.find, string.sub

local function escape(v)
    local out = ""
    local n = #v
    for i = 1, n do
        local c = sub(v, i, i)
        if c == "<" then out = out .. "&lt;"
        elseif c == ">" then out = out .. "&gt;"
        elseif c == "&" then out = out .. "&amp;"
        else out = out .. c end
    end
    return out
end

local tpl = "<tr id=\"r{id}\"><td>{name}</td><td>{city}</td><td>{amount}</td><td>{note}</td></tr>"
local names = {}
names[#names + 1] = "Ann"; names[#names + 1] = "Bob & Co"; names[#names + 1] = "Cleo"; names[#names + 1] = "<Dan>"; names[#names + 1] = "Eve"
local cities = {}
cities[#cities + 1] = "Oslo"; cities[#cities + 1] = "Lima"; cities[#cities + 1] = "Kyiv"; cities[#cities + 1] = "Rome & Co"
local notes = {}
notes[#notes + 1] = "paid"; notes[#notes + 1] = "due <soon>"; notes[#notes + 1] = "a & b"; notes[#notes + 1] = ""
local fields = {id = ""}
local counts = {}
local out, size = {}, 0
local seed = 5
local total = 0
local row = ""
for r = 0, 29999 do
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    local name = names[seed % #names + 1]
    fields["id"] = tostring(r)
    fields["name"] = name
    fields["city"] = cities[(seed // 7) % #cities + 1]
    fields["amount"] = tostring(seed % 100000)
    fields["note"] = notes[r % #notes + 1]
    counts[name] = (counts[name] or 0) + 1
    row = ""
    local rest = tpl
    local at = (find(rest, "{", 1, true) or 0) - 1
    while at >= 0 do
        row = row .. sub(rest, 1, at)
        local close = find(rest, "}", 1, true) - 1
        row = row .. escape(fields[sub(rest, at + 2, close)])
        rest = sub(rest, close + 2)
        at = (find(rest, "{", 1, true) or 0) - 1
    end
    row = row .. rest
    local line = row .. "\n"
    out[#out + 1] = line
    size = size + #line
    total = total + #row
end
local parts = {}
for k = 1, #names do parts[#parts + 1] = names[k] .. "=" .. (counts[names[k]] or 0) .. " " end
print(table.concat(parts))
print(total .. " " .. size)
print(row)
