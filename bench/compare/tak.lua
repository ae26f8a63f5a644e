local function tak(x, y, z)
    if y >= x then return z end
    return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end
local total = 0
for i = 0, 7 do total = total + tak(24 + i % 2, 16, 8) end
print(total)
