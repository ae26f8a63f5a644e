local function evalA(i, j) return 1.0 / ((i + j) * (i + j + 1) // 2 + i + 1) end
local function timesU(n, u, out)
    for i = 0, n - 1 do
        local sum = 0.0
        for j = 0, n - 1 do sum = sum + evalA(i, j) * u[j] end
        out[i] = sum
    end
end
local function timesTransposed(n, u, out)
    for i = 0, n - 1 do
        local sum = 0.0
        for j = 0, n - 1 do sum = sum + evalA(j, i) * u[j] end
        out[i] = sum
    end
end
local function timesAtA(n, u, out, tmp)
    timesU(n, u, tmp)
    timesTransposed(n, tmp, out)
end
local n = 1000
local u, v, tmp = {}, {}, {}
for i = 0, n - 1 do u[i] = 1.0; v[i] = 0.0; tmp[i] = 0.0 end
for _ = 1, 10 do
    timesAtA(n, u, v, tmp)
    timesAtA(n, v, u, tmp)
end
local vBv, vv = 0.0, 0.0
for i = 0, n - 1 do vBv = vBv + u[i] * v[i]; vv = vv + v[i] * v[i] end
print(string.format("%.9f", math.sqrt(vBv / vv)))
