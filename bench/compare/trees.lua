local function make(depth)
    if depth == 0 then return {} end
    return {make(depth - 1), make(depth - 1)}
end
local function check(node)
    if node[1] then return 1 + check(node[1]) + check(node[2]) end
    return 1
end
local maxDepth = 14
local total = 0
for depth = 4, maxDepth, 2 do
    local iterations = 1 << (maxDepth - depth + 4)
    local c = 0
    for _ = 1, iterations do c = c + check(make(depth)) end
    print(string.format("%d trees of depth %d check %d", iterations, depth, c))
    total = total + c
end
print(string.format("total %d", total))
