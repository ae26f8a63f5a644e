local w, h, steps = 800, 600, 50
local inside, total = 0, 0
for y = 0, h - 1 do
    local ci = 2.0 * y / h - 1.0
    for x = 0, w - 1 do
        local cr = 3.0 * x / w - 2.0
        local zr, zi = 0.0, 0.0
        local i = 0
        while i < steps and zr * zr + zi * zi <= 4.0 do
            local t = zr * zr - zi * zi + cr
            zi = 2.0 * zr * zi + ci
            zr = t
            i = i + 1
        end
        if i == steps then inside = inside + 1 end
        total = total + i
    end
end
print(inside .. " " .. total)
