local parts = {}
local seed = 7
for i = 1, 2000000 do
    seed = (seed * 75 + 74) % 65537
    parts[i] = "w" .. (seed % 1000) .. " "
end
local text = table.concat(parts)
local words = {}
for w in text:gmatch("[^ ]+") do words[#words + 1] = w end
local joined = table.concat(words, "\n") .. "\n"
print(string.format("%d %d %d %s", #words, #text, #joined, words[#words]))
