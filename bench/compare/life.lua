local Cell = {}
Cell.__index = Cell
function Cell.new() return setmetatable({alive = 0, next = 0, births = 0, neighbours = {}}, Cell) end
function Cell:liveNeighbours()
  local n = 0
  local nb = self.neighbours
  for i = 1, #nb do n = n + nb[i].alive end
  return n
end
function Cell:decide()
  local n = self:liveNeighbours()
  if self.alive == 1 then
    if n == 2 or n == 3 then self.next = 1 else self.next = 0 end
  else
    if n == 3 then self.next = 1 else self.next = 0 end
  end
end
function Cell:commit()
  local born = 0
  if self.next == 1 and self.alive == 0 then
    self.births = self.births + 1
    born = 1
  end
  self.alive = self.next
  return born
end

local Board = {}
Board.__index = Board
function Board.new(w, h)
  local b = setmetatable({width = w, height = h, generation = 0, cells = {}}, Board)
  local cells = b.cells
  for i = 1, w * h do cells[i] = Cell.new() end
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local c = cells[y * w + x + 1]
      for dy = -1, 1 do
        for dx = -1, 1 do
          if dx ~= 0 or dy ~= 0 then c.neighbours[#c.neighbours + 1] = b:at(x + dx, y + dy) end
        end
      end
    end
  end
  return b
end
function Board:at(x, y)
  return self.cells[((y + self.height) % self.height) * self.width + (x + self.width) % self.width + 1]
end
function Board:step()
  local cells = self.cells
  for i = 1, #cells do cells[i]:decide() end
  local born = 0
  for i = 1, #cells do born = born + cells[i]:commit() end
  self.generation = self.generation + 1
  return born
end
function Board:population()
  local n = 0
  local cells = self.cells
  for i = 1, #cells do n = n + cells[i].alive end
  return n
end
function Board:signature()
  local s = 0
  local cells = self.cells
  for i = 1, #cells do
    local c = cells[i]
    s = (s * 3 + c.alive + c.births) % 1000003
  end
  return s
end

local seed = 29
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local board = Board.new(90, 60)
for i = 1, #board.cells do
  if rand(3) == 0 then board.cells[i].alive = 1 end
end
board:at(1, 0).alive = 1
board:at(2, 1).alive = 1
board:at(0, 2).alive = 1
board:at(1, 2).alive = 1
board:at(2, 2).alive = 1
local births = 0
for g = 0, 199 do
  births = births + board:step()
  if board.generation % 25 == 0 then print(string.format("%d %d", board.generation, board:population())) end
end
print(string.format("%d %d", births, board:signature()))
