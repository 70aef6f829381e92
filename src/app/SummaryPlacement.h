// Where the summary window goes: beside its owner and wholly on the screen,
// at a size that fits the screen. Plain rectangles, so it holds for any
// windowing system.
#pragma once

namespace summary {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  bool Contains(const Rect& r) const {
    return r.x >= x && r.y >= y && r.Right() <= Right() && r.Bottom() <= Bottom();
  }
  bool Intersects(const Rect& r) const {
    return r.x < Right() && x < r.Right() && r.y < Bottom() && y < r.Bottom();
  }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0, height = 0;
};

struct Placement {
  Rect owner;   // where the owner goes (it moves only to make room)
  Rect window;  // the new window's frame
};

// Frames (title bar and border included) on the screen's available area.
// The window goes to the right of the owner when it fits there at its
// preferred width, else to the left, else into the wider gap when that holds
// its minimum width. Failing all that, the owner moves along the screen just
// far enough to leave the minimum beside it, when the screen is wide enough
// for both; only on a smaller screen do the two overlap. The window's top is
// the owner's, raised as far as its height needs; it is never larger than the
// screen.
Placement PlaceBeside(const Rect& owner, const Rect& screen, Size preferred, Size minimum);

}  // namespace summary
