local n = 10000000
local limit = 3162
local flags = {}
for i = 0, n do flags[i] = 0 end
local count = 0
for i = 2, n do
    if flags[i] == 0 then
        count = count + 1
        if i <= limit then
            for j = i * i, n, i do flags[j] = 1 end
        end
    end
end
local sum = 0
for i = n - 1000, n do
    if flags[i] == 0 then sum = sum + i end
end
print(count .. " " .. sum)
