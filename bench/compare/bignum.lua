local limbs = {1}
for k = 2, 8000 do
    local carry = 0
    local n = #limbs
    for i = 1, n do
        local v = limbs[i] * k + carry
        limbs[i] = v % 10000
        carry = v // 10000
    end
    while carry > 0 do limbs[#limbs + 1] = carry % 10000; carry = carry // 10000 end
end
local digits = 0
for i = 1, #limbs do
    local v = limbs[i]
    while v > 0 do digits = digits + v % 10; v = v // 10 end
end
local head = tostring(limbs[#limbs]) .. string.format("%04d", limbs[#limbs - 1])
print(string.format("%d %d %s", #limbs, digits, head))
