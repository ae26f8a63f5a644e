-- A widget tree rebuilt each frame: widgets of a four-level hierarchy with
-- child arrays, measured by virtual calls that reach base methods by
-- explicit calls, placed recursively, and a frame object collecting dirty
-- rectangles.
local made = 0
local Widget = {}
Widget.__index = Widget
function Widget.init(s) s.x = 0; s.y = 0; s.w = 0; s.h = 0; s.kids = {}; made = made + 1 end
function Widget:add(k) self.kids[#self.kids + 1] = k end
function Widget:measure()
  local total = 0
  for i = 1, #self.kids do total = total + self.kids[i]:measure() end
  self.h = total
  return self.h
end
function Widget:place(px, py)
  self.x = px; self.y = py
  local at = py
  for i = 1, #self.kids do
    self.kids[i]:place(px + 2, at)
    at = at + self.kids[i].h
  end
end
function Widget:count()
  local c = 1
  for _, k in ipairs(self.kids) do c = c + k:count() end
  return c
end
local Panel = setmetatable({}, {__index = Widget}); Panel.__index = Panel
function Panel.new(p) local s = setmetatable({}, Panel); Widget.init(s); s.padding = p; return s end
function Panel:measure() return Widget.measure(self) + 2 * self.padding end
local Label = setmetatable({}, {__index = Widget}); Label.__index = Label
function Label.init(s, t) Widget.init(s); s.text = t end
function Label.new(t) local s = setmetatable({}, Label); Label.init(s, t); return s end
function Label:measure() self.h = 1 + #self.text // 20; return self.h end
local Button = setmetatable({}, {__index = Label}); Button.__index = Button
function Button.init(s, t) Label.init(s, t); s.pressed = 0 end
function Button.new(t) local s = setmetatable({}, Button); Button.init(s, t); return s end
function Button:measure() return Label.measure(self) + 1 end
local IconButton = setmetatable({}, {__index = Button}); IconButton.__index = IconButton
function IconButton.new(t, i) local s = setmetatable({}, IconButton); Button.init(s, t); s.icon = i; return s end
function IconButton:measure()
  local m = Button.measure(self)
  if m < 2 then self.h = 2 end
  return self.h
end
local Rect = {}; Rect.__index = Rect
function Rect.new(a, b, c, d) return setmetatable({x = a, y = b, w = c, h = d}, Rect) end
local Frame = {}; Frame.__index = Frame
function Frame.new() return setmetatable({dirty = {}, area = 0}, Frame) end
function Frame:mark(wd)
  self.dirty[#self.dirty + 1] = Rect.new(wd.x, wd.y, 10, wd.h)
  self.area = self.area + 10 * wd.h
end
function Frame:collect(wd)
  if wd.h > 2 then self:mark(wd) end
  for i = 1, #wd.kids do self:collect(wd.kids[i]) end
end
local function build(depth, seed)
  local p = Panel.new(1 + seed % 3)
  for i = 0, 3 do
    local k = (seed + i * 7) % 5
    if depth > 0 and k < 2 then p:add(build(depth - 1, seed * 3 + i))
    elseif k == 2 then p:add(Label.new("label " .. tostring(seed + i)))
    elseif k == 3 then p:add(Button.new("press me " .. tostring(i)))
    else p:add(IconButton.new("icon", i)) end
  end
  return p
end
local total, area, widgets = 0, 0, 0
for frame = 0, 5999 do
  local root = build(5, frame)
  total = total + root:measure()
  root:place(0, 0)
  local f = Frame.new()
  f:collect(root)
  area = area + f.area + #f.dirty
  widgets = widgets + root:count()
end
print(string.format("%d %d %d %d", total, area, widgets, made))
