local parts = {}
local seed = 11
for i = 0, 39999 do
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    parts[#parts + 1] = tostring(seed % 10000) .. ",\"name " .. tostring(seed % 77) .. "\",\"say \"\"hi\"\"\"," .. tostring(i) .. "\n"
end
local src = table.concat(parts)
local n = #src
local byte = string.byte
local state, rows, fields, numbers, value, numeric, quotedChars = 0, 0, 0, 0, 0, 1, 0
local field = {}
local longest, longText = 0, ""
local i = 1
while i <= n do
    local c = byte(src, i)
    if state == 0 then
        if c == 34 then state = 1; numeric = 0
        elseif c == 44 or c == 10 then
            fields = fields + 1
            if numeric == 1 then numbers = numbers + value end
            if #field > longest then longest = #field; longText = string.char(table.unpack(field)) end
            field = {}
            value = 0; numeric = 1
            if c == 10 then rows = rows + 1 end
        else
            field[#field + 1] = c
            if c >= 48 and c <= 57 then value = value * 10 + (c - 48) else numeric = 0 end
        end
    elseif state == 1 then
        if c == 34 then state = 2 else field[#field + 1] = c; quotedChars = quotedChars + 1 end
    else
        if c == 34 then field[#field + 1] = 34; quotedChars = quotedChars + 1; state = 1
        else state = 0; i = i - 1 end
    end
    i = i + 1
end
print(string.format("%d %d %d %d %d %d %s", n, rows, fields, numbers, quotedChars, longest, longText))
