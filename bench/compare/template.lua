local parts = {}
for i = 0, 39 do parts[#parts + 1] = "<p class=\"row\">{name} owes {amount} to {shop}; see {name}'s file #" .. i .. "</p>\n" end
local page = table.concat(parts)
local function plain(s, from, to)
    local out, start = {}, 1
    while true do
        local a, b = s:find(from, start, true)
        if not a then break end
        out[#out + 1] = s:sub(start, a - 1)
        out[#out + 1] = to
        start = b + 1
    end
    out[#out + 1] = s:sub(start)
    return table.concat(out)
end
local escapes = { ["\t"] = "\\t", ["\n"] = "\\n", ["\r"] = "\\r", ["\""] = "\\\"", ["\\"] = "\\\\" }
local total, hits, last = 0, 0, ""
for i = 0, 19999 do
    local out = plain(page, "{name}", "user" .. (i % 97))
    out = plain(out, "{amount}", tostring(i * 3 % 1000))
    out = plain(out, "{shop}", "Shop")
    local esc = out:gsub("[\t\n\r\"\\]", escapes)
    total = total + #out + #esc
    if out:upper():find("SHOP", 1, true) then hits = hits + 1 end
    last = esc:sub(1, 60)
end
print(string.format("%d %d %s", total, hits, last))
