local function class(base)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  return c
end

local Font = class(nil)
function Font.new(s)
  local f = setmetatable({widths = {}, size = s, lineHeight = s + s // 3}, Font)
  for c = 0, 127 do
    if c >= 97 and c <= 122 then f.widths[c] = 4 + (c * 7) % 5 else f.widths[c] = 3 end
  end
  return f
end
function Font:measure(text)
  local w = 0
  local widths = self.widths
  for i = 1, #text do w = w + widths[text:byte(i)] end
  return w * self.size // 10
end

local Word = class(nil)
function Word.new(t, w) return setmetatable({text = t, width = w, x = 0, y = 0}, Word) end

local Box = class(nil)
function Box:init()
  self.x = 0; self.y = 0; self.width = 0; self.height = 0; self.weight = 1; self.children = {}
  return self
end
function Box:add(b) self.children[#self.children + 1] = b end
function Box:layout(avail) end
function Box:place(px, py)
  self.x = px
  self.y = py
end
function Box:lines()
  local n = 0
  for _, c in ipairs(self.children) do n = n + c:lines() end
  return n
end
function Box:digest(acc)
  acc = (acc * 31 + self.x * 7 + self.y * 3 + self.width + self.height) % 1000003
  for _, c in ipairs(self.children) do acc = c:digest(acc) end
  return acc
end

local Stack = class(Box)
function Stack.new(p, g)
  local s = setmetatable({}, Stack):init()
  s.pad = p
  s.gap = g
  return s
end
function Stack:layout(avail)
  local pad = self.pad
  self.width = avail
  local height = 2 * pad
  for i, c in ipairs(self.children) do
    c:layout(avail - 2 * pad)
    if i > 1 then height = height + self.gap end
    height = height + c.height
  end
  self.height = height
end
function Stack:place(px, py)
  self.x = px
  self.y = py
  local at = py + self.pad
  for _, c in ipairs(self.children) do
    c:place(px + self.pad, at)
    at = at + c.height + self.gap
  end
end

local Row = class(Box)
function Row.new(g)
  local r = setmetatable({}, Row):init()
  r.gap = g
  return r
end
function Row:layout(avail)
  local children = self.children
  local total = 0
  for _, c in ipairs(children) do total = total + c.weight end
  local room = avail - self.gap * (#children - 1)
  self.width = avail
  local height = 0
  for _, c in ipairs(children) do
    c:layout(room * c.weight // total)
    if c.height > height then height = c.height end
  end
  self.height = height
end
function Row:place(px, py)
  self.x = px
  self.y = py
  local at = px
  for _, c in ipairs(self.children) do
    c:place(at, py)
    at = at + c.width + self.gap
  end
end

local Paragraph = class(Box)
function Paragraph:setup(text, f, ind)
  self:init()
  self.font = f
  self.indent = ind
  self.lineCount = 0
  local words = {}
  for part in text:gmatch("%S+") do words[#words + 1] = Word.new(part, f:measure(part)) end
  self.words = words
  return self
end
function Paragraph.new(text, f, ind) return setmetatable({}, Paragraph):setup(text, f, ind) end
function Paragraph:layout(avail)
  local font = self.font
  local space = font:measure(" ")
  local lineHeight = font.lineHeight
  local lineX = self.indent
  local line = 0
  self.width = avail
  for _, w in ipairs(self.words) do
    if lineX > 0 and lineX + w.width > avail then
      line = line + 1
      lineX = 0
    end
    w.x = lineX
    w.y = line * lineHeight
    lineX = lineX + w.width + space
  end
  self.lineCount = line + 1
  self.height = self.lineCount * lineHeight
end
function Paragraph:place(px, py)
  self.x = px
  self.y = py
end
function Paragraph:lines() return self.lineCount end
function Paragraph:digest(acc)
  local x, y = self.x, self.y
  acc = (acc * 31 + x * 7 + y * 3 + self.height) % 1000003
  for _, w in ipairs(self.words) do
    acc = (acc * 17 + (x + w.x) * 5 + y + w.y) % 1000003
  end
  return acc
end

local Heading = class(Paragraph)
function Heading.new(text, f, l)
  local h = setmetatable({}, Heading):setup(text, f, 0)
  h.level = l
  return h
end
function Heading:digest(acc) return Paragraph.digest(self, acc * 3 + self.level) end

local Picture = class(Box)
function Picture.new(w, h)
  local p = setmetatable({}, Picture):init()
  p.natWidth = w
  p.natHeight = h
  return p
end
function Picture:layout(avail)
  local width = self.natWidth
  if width > avail then width = avail end
  self.width = width
  self.height = self.natHeight * width // self.natWidth
end

local seed = 3
local function rand(n)
  seed = (seed * 1103515245 + 12345) & 0x7fffffff
  return (seed >> 8) % n
end

local syllables = {}
local function sentence(words)
  local out = {}
  for i = 1, words do
    local parts = 1 + rand(3)
    local w = ""
    for k = 1, parts do w = w .. syllables[rand(#syllables) + 1] end
    out[i] = w
  end
  return table.concat(out, " ")
end

local function section(level, body, head, small)
  local s = Stack.new(4, 6)
  s:add(Heading.new(sentence(2 + rand(5)), head, level))
  local blocks = 3 + rand(4)
  for b = 1, blocks do
    local kind = rand(10)
    if kind < 6 then
      s:add(Paragraph.new(sentence(20 + rand(60)), body, 12))
    elseif kind < 8 then
      local r = Row.new(10)
      local cols = 2 + rand(2)
      for c = 1, cols do
        local col = Stack.new(2, 4)
        col.weight = 1 + rand(3)
        col:add(Paragraph.new(sentence(10 + rand(30)), small, 0))
        if rand(2) == 0 then
          local pw = 80 + rand(200)
          col:add(Picture.new(pw, 40 + rand(120)))
        end
        r:add(col)
      end
      s:add(r)
    elseif kind < 9 then
      local pw = 100 + rand(500)
      s:add(Picture.new(pw, 60 + rand(300)))
    elseif level < 3 then
      s:add(section(level + 1, body, head, small))
    end
  end
  return s
end

for s in ("lo rem ip sum do lor sit am et con sec te tur ad pis cing el it sed eius mod tem por in ci dunt ut la bo re ma gna al iqua"):gmatch("%S+") do
  syllables[#syllables + 1] = s
end
local body = Font.new(10)
local head = Font.new(16)
local small = Font.new(8)
local doc = Stack.new(20, 12)
for i = 1, 160 do doc:add(section(1, body, head, small)) end
local trace = 0
local tallest = 0
for w = 0, 39 do
  doc:layout(300 + w * 23)
  doc:place(0, 0)
  trace = (trace * 7 + doc.height + doc:lines()) % 1000003
  if doc.height > tallest then tallest = doc.height end
end
print(string.format("%d %d %d %d", #doc.children, doc:lines(), doc.height, tallest))
print(string.format("%d %d", trace, doc:digest(0)))
