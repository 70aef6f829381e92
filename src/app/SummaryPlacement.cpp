/*
 * Sizes the window to the screen, takes the first position with enough room, then clamps the frame
 * back onto the screen.
 */
#include "SummaryPlacement.h"

#include <algorithm>

namespace summary {

Placement PlaceBeside(const Rect& owner, const Rect& screen, Size preferred, Size minimum) {
  Placement p{owner, {}};
  Rect& r = p.window;
  const int minWidth = std::min(minimum.width, screen.width);
  // The screen's cap comes last, so it beats the minimum; std::clamp below relies on it, as its
  // low bound must not exceed its high.
  r.width = std::min(std::max(preferred.width, minimum.width), screen.width);
  r.height = std::min(std::max(preferred.height, minimum.height), screen.height);
  const int rightGap = std::max(0, screen.Right() - owner.Right());
  const int leftGap = std::max(0, owner.x - screen.x);
  if (rightGap >= r.width) {
    r.x = owner.Right();
  } else if (leftGap >= r.width) {
    r.x = owner.x - r.width;
  } else if (std::max(rightGap, leftGap) >= minWidth) {
    r.width = std::max(rightGap, leftGap);
    r.x = rightGap >= leftGap ? owner.Right() : owner.x - r.width;
  } else if (owner.width + minWidth <= screen.width) {
    // Screen 0 to 1000, owner 600 wide at 200, minimum 300, preferred 500: the window gets 400,
    // the owner moves to 0, the window to 600.
    r.width = std::min(r.width, screen.width - owner.width);
    p.owner.x = screen.Right() - owner.width - r.width;
    r.x = p.owner.Right();
  } else {
    r.x = screen.Right() - r.width;
  }
  // An owner partly or wholly off the screen must not take the window along.
  r.x = std::clamp(r.x, screen.x, screen.Right() - r.width);
  r.y = std::clamp(owner.y, screen.y, screen.Bottom() - r.height);
  return p;
}

}  // namespace summary
