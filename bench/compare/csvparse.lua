local cities = {"Oslo", "Lima", "Kyiv", "Pune", "Cork", "Nice", "Graz"}
local parts = {"id,city,qty,price\n"}
local seed = 17
for i = 0, 199999 do
    seed = (seed * 75 + 74) % 65537
    parts[#parts + 1] = tostring(i) .. "," .. cities[seed % 7 + 1] .. "," .. (seed % 50 + 1) .. "," .. (seed % 1000) .. "." .. (seed % 100) .. "\n"
end
local csv = table.concat(parts)
local lines = {}
for line in csv:gmatch("[^\n]+") do lines[#lines + 1] = line end
local qty, revenue, order = {}, {}, {}
local idSum = 0
for r = 2, #lines do
    local fields = {}
    for f in lines[r]:gmatch("[^,]+") do fields[#fields + 1] = f end
    local city = fields[2]
    local q = math.tointeger(tonumber(fields[3]))
    idSum = idSum + math.tointeger(tonumber(fields[1]))
    if not qty[city] then qty[city] = 0; revenue[city] = 0.0; order[#order + 1] = city end
    qty[city] = qty[city] + q
    revenue[city] = revenue[city] + q * tonumber(fields[4])
end
table.sort(order)
local report = {}
for _, city in ipairs(order) do
    report[#report + 1] = string.format("%-6s %8d %14.2f\n", city, qty[city], revenue[city])
end
io.write(string.format("%d %d %d\n%s", #lines - 1, idSum, #csv, table.concat(report)))
