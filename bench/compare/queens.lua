local Board = {}
Board.__index = Board
function Board.new(size)
  local b = setmetatable({n = size, cols = {}, up = {}, down = {}, queens = {}, solutions = 0, tried = 0, check = 0}, Board)
  for i = 1, size do b.cols[i] = 0; b.queens[i] = -1 end
  for i = 1, 2 * size - 1 do b.up[i] = 0; b.down[i] = 0 end
  return b
end
function Board:safe(row, col)
  return self.cols[col + 1] == 0 and self.up[row + col + 1] == 0 and self.down[row - col + self.n] == 0
end
function Board:mark(row, col, v)
  self.cols[col + 1] = v
  self.up[row + col + 1] = v
  self.down[row - col + self.n] = v
  self.queens[row + 1] = v == 1 and col or -1
end
function Board:signature()
  local s = 0
  for r = 1, self.n do s = (s * self.n + self.queens[r]) % 1000003 end
  return s
end
function Board:solve(row)
  if row == self.n then
    self.solutions = self.solutions + 1
    self.check = (self.check + self:signature()) % 1000003
    return
  end
  for col = 0, self.n - 1 do
    self.tried = self.tried + 1
    if self:safe(row, col) then
      self:mark(row, col, 1)
      self:solve(row + 1)
      self:mark(row, col, 0)
    end
  end
end

local total, tried = 0, 0
for round = 0, 1 do
  for size = 4, 11 do
    local b = Board.new(size)
    b:solve(0)
    tried = tried + b.tried
    total = (total * 7 + b.solutions * 1000 + b.check) % 1000003
    if round == 0 then print(string.format("%d %d", size, b.solutions)) end
  end
end
print(string.format("%d %d", tried, total))
