local parts = {}
local seed = 21
for i = 1, 60000 do
    seed = (seed * 75 + 74) % 65537
    parts[#parts+1] = "total_" .. (seed % 37) .. " = (alpha + " .. (seed % 1000) .. ") * beta_" .. (seed % 7) .. ";\n"
end
local src = table.concat(parts)
local n = #src
local idents, numbers, ops, longest = 0, 0, 0, 0
local i = 1
while i <= n do
    local c = src:sub(i, i)
    if c == " " or c == "\n" then
        i = i + 1
    elseif (c >= "a" and c <= "z") or c == "_" then
        local start = i
        while i <= n do
            local d = src:sub(i, i)
            if (d >= "a" and d <= "z") or d == "_" or (d >= "0" and d <= "9") then i = i + 1 else break end
        end
        local word = src:sub(start, i - 1)
        if #word > longest then longest = #word end
        idents = idents + 1
    elseif c >= "0" and c <= "9" then
        local value = 0
        while i <= n and src:sub(i, i) >= "0" and src:sub(i, i) <= "9" do
            value = value * 10 + tonumber(src:sub(i, i))
            i = i + 1
        end
        numbers = numbers + value
    else
        ops = ops + 1
        i = i + 1
    end
end
print(string.format("%d %d %d %d %d", n, idents, numbers, ops, longest))
