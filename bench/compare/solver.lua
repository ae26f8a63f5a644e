local Cell = {}
Cell.__index = Cell
function Cell.new(v, c) return setmetatable({value = v, cands = c}, Cell) end

local function bits(mask)
  local n = 0
  for v = 1, 9 do if mask & (1 << v) ~= 0 then n = n + 1 end end
  return n
end

local guesses = 0

local Board = {}
Board.__index = Board
function Board.new() return setmetatable({cells = {}}, Board) end
function Board:fill() for i = 1, 81 do self.cells[i] = Cell.new(0, 0x3fe) end end
function Board:clone()
  local b = Board.new()
  local cells = b.cells
  for i = 1, 81 do
    local c = self.cells[i]
    cells[i] = Cell.new(c.value, c.cands)
  end
  return b
end
function Board:drop(j, v)
  local c = self.cells[j + 1]
  if c.value ~= 0 then return c.value ~= v end
  c.cands = c.cands & ~(1 << v)
  return c.cands ~= 0
end
function Board:assign(i, v)
  local cell = self.cells[i + 1]
  cell.value = v
  cell.cands = 1 << v
  local r = i // 9
  local c = i % 9
  local br = r // 3 * 3
  local bc = c // 3 * 3
  for k = 0, 8 do
    local j = r * 9 + k
    if j ~= i and not self:drop(j, v) then return false end
    j = k * 9 + c
    if j ~= i and not self:drop(j, v) then return false end
    j = (br + k // 3) * 9 + bc + k % 3
    if j ~= i and not self:drop(j, v) then return false end
  end
  return true
end
function Board:checksum()
  local s = 0
  for i = 1, 81 do s = s + self.cells[i].value * i end
  return s
end

local function solve(b)
  while true do
    local best, bestCount = -1, 10
    for i = 0, 80 do
      local c = b.cells[i + 1]
      if c.value == 0 then
        local n = bits(c.cands)
        if n < bestCount then best = i; bestCount = n end
      end
    end
    if best < 0 then return b end
    local cands = b.cells[best + 1].cands
    if bestCount == 1 then
      local v = 1
      while cands & (1 << v) == 0 do v = v + 1 end
      if not b:assign(best, v) then return nil end
    else
      for v = 1, 9 do
        if cands & (1 << v) ~= 0 then
          guesses = guesses + 1
          local trial = b:clone()
          if trial:assign(best, v) then
            local done = solve(trial)
            if done ~= nil then return done end
          end
        end
      end
      return nil
    end
  end
end

local seed = 29
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local total, solved = 0, 0
for _ = 1, 400 do
  local perm = {}
  for v = 0, 9 do perm[v] = v end
  for k = 9, 2, -1 do
    local j = 1 + rand(k)
    perm[k], perm[j] = perm[j], perm[k]
  end
  local grid = {}
  for r = 0, 8 do
    for c = 0, 8 do grid[#grid + 1] = perm[(r * 3 + r // 3 + c) % 9 + 1] end
  end
  local blanks = 62 + rand(8)
  for _ = 1, blanks do grid[rand(81) + 1] = 0 end
  local b = Board.new()
  b:fill()
  for i = 0, 80 do
    if grid[i + 1] ~= 0 then b:assign(i, grid[i + 1]) end
  end
  local done = solve(b)
  if done ~= nil then
    solved = solved + 1
    total = (total * 31 + done:checksum()) % 1000003
  end
end
print(string.format("%d %d %d", solved, guesses, total))
