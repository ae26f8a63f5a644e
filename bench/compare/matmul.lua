local function multiply(n, a, b, c)
    for i = 0, n - 1 do
        for j = 0, n - 1 do
            local s = 0.0
            for k = 0, n - 1 do s = s + a[i * n + k] * b[k * n + j] end
            c[i * n + j] = s
        end
    end
end
local n = 200
local a, b, c = {}, {}, {}
for i = 0, n - 1 do
    for j = 0, n - 1 do
        a[i * n + j] = 1.0 * (i - j) / n
        b[i * n + j] = 1.0 * (i + j) / n
        c[i * n + j] = 0.0
    end
end
multiply(n, a, b, c)
multiply(n, c, b, a)
local sum = 0.0
for i = 0, n * n - 1 do sum = sum + a[i] end
print(string.format("%.6f %.6f %.6f", sum, a[0], a[n * n - 1]))
