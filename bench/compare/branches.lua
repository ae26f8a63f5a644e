local a, b, s = 0, 0, 0
for i = 0, 20000000 - 1 do
    if i % 3 == 0 then
        a = a + (i & 7)
        b = b - 1
    elseif i % 5 == 1 then
        b = b + 2
        s = s + a
    else
        a = a ~ (b & 15)
        s = s + 1
    end
end
print(a .. " " .. b .. " " .. s)
