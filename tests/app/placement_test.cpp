// Where the summary window goes beside the main window, as plain rectangles.
#include <gtest/gtest.h>

#include "SummaryPlacement.h"

// Frames on a 1024x768 screen whose bottom 28 pixels are a panel: the window
// lies beside the owner whenever the screen has room for both, moving the
// owner when it must, and always wholly on the screen.
TEST(SummaryPlacement, BesideTheOwnerAndOnTheScreen) {
  using summary::Rect;
  const Rect laptop{0, 0, 1024, 740};
  const summary::Size preferred{640, 760}, minimum{420, 400};
  struct Case {
    const char* name;
    Rect owner, screen;
    Rect window, ownerAfter;
  };
  const Case cases[] = {
      {"room on the right", {0, 0, 370, 480}, laptop, {370, 0, 640, 740}, {0, 0, 370, 480}},
      {"room on the left", {650, 100, 370, 480}, laptop, {10, 0, 640, 740}, {650, 100, 370, 480}},
      {"the wider gap holds the minimum", {460, 50, 370, 480}, laptop, {0, 0, 460, 740}, {460, 50, 370, 480}},
      {"centred: the owner moves aside",
       {327, 144, 370, 480},
       laptop,
       {384, 0, 640, 740},
       {14, 144, 370, 480}},
      {"owner partly above and left of the screen",
       {-100, -40, 370, 480},
       laptop,
       {270, 0, 640, 740},
       {-100, -40, 370, 480}},
      {"owner on another screen to the left",
       {-1500, 200, 370, 480},
       laptop,
       {0, 0, 640, 740},
       {-1500, 200, 370, 480}},
      {"a large screen keeps the preferred size",
       {100, 100, 370, 480},
       {0, 0, 1920, 1050},
       {470, 100, 640, 760},
       {100, 100, 370, 480}},
      {"too small for both: overlap at the right edge",
       {0, 0, 370, 480},
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       {0, 0, 370, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const summary::Placement p = summary::PlaceBeside(c.owner, c.screen, preferred, minimum);
    EXPECT_EQ(p.window, c.window) << p.window.x << "," << p.window.y << " " << p.window.width << "x"
                                  << p.window.height;
    EXPECT_EQ(p.owner, c.ownerAfter) << p.owner.x << "," << p.owner.y;
    EXPECT_TRUE(c.screen.Contains(p.window));
  }
}
