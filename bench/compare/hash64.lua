local x = 88172645463325252
local mix = 0
for i = 0, 7999999 do
    x = x ~ (x << 13)
    x = x ~ ((x >> 7) & 0x01FFFFFFFFFFFFFF)
    x = x ~ (x << 17)
    mix = mix + (x & 0xFFFF) * (i & 7)
end
local h, fold = 0, 0
for k = 0, 149999 do
    local s = "key-" .. k .. "-" .. (k * 7919 % 1000)
    h = -3750763034362895579
    for j = 1, #s do
        h = h ~ s:byte(j)
        h = h * 1099511628211
    end
    fold = fold ~ ((h >> 3) & 0x1FFFFFFFFFFFFFFF)
end
print(string.format("%d %d %d %d", x, mix, h, fold))
