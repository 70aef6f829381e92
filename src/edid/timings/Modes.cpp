/*
 * Builds, on first use, the lookup tables of known video modes and answers queries on them.
 * Compact constant rows for the CTA-861, HDMI and established timings go through FromRow or
 * FromDmt, which derive the totals, and end up as full entries in the one static Tables that Build
 * returns. The public functions hand out spans and pointers into that object, which nothing
 * changes once it is built. DMT modes are looked up in their own table rather than repeated here.
 * Exact rates are computed from clock and totals on request, beside the nominal whole rate each
 * mode stores.
 */
#include "timings/Modes.h"

#include <cmath>
#include <vector>

#include "timings/Timings.h"

namespace edid {

namespace {

// One direction's blanking, in pixels across or lines down, in the order the signal runs after the
// active area: front porch, sync, back porch.
struct Side {
  int front, sync, back;
  // True for a positive sync pulse. Each direction has its own, as VIC 39 shows with a positive
  // horizontal and a negative vertical sync.
  bool positive;
};

// Rows are filled by position, both in the tables below and where Build makes one for an
// established mode, so a member moved or added here changes what each of those values means.
struct VicRow {
  int vic, h, v;  // v: lines of the frame
  bool i;
  // For interlaced rows this counts fields, not frames: VIC 5 has 60, though its clock and totals
  // give 30 full frames a second.
  int hz;  // the nominal whole rate
  const char* aspect;
  // In Hz the largest clocks would not fit 32 bits: 5940000 kHz is 5.94 billion Hz, above the
  // limit of about 4.29 billion.
  std::uint32_t kHz;
  Side hs, vs;  // vertical values per field
};

// CTA-861 video timings: active size, nominal rate, picture aspect, clock,
// porches and sync of both directions with the sync polarity.
constexpr VicRow kVics[] = {
    {1, 640, 480, false, 60, "4:3", 25175, {16, 96, 48, false}, {10, 2, 33, false}},
    {2, 720, 480, false, 60, "4:3", 27000, {16, 62, 60, false}, {9, 6, 30, false}},
    {3, 720, 480, false, 60, "16:9", 27000, {16, 62, 60, false}, {9, 6, 30, false}},
    {4, 1280, 720, false, 60, "16:9", 74250, {110, 40, 220, true}, {5, 5, 20, true}},
    {5, 1920, 1080, true, 60, "16:9", 74250, {88, 44, 148, true}, {2, 5, 15, true}},
    {6, 1440, 480, true, 60, "4:3", 27000, {38, 124, 114, false}, {4, 3, 15, false}},
    {7, 1440, 480, true, 60, "16:9", 27000, {38, 124, 114, false}, {4, 3, 15, false}},
    {8, 1440, 240, false, 60, "4:3", 27000, {38, 124, 114, false}, {4, 3, 15, false}},
    {9, 1440, 240, false, 60, "16:9", 27000, {38, 124, 114, false}, {4, 3, 15, false}},
    {10, 2880, 480, true, 60, "4:3", 54000, {76, 248, 228, false}, {4, 3, 15, false}},
    {11, 2880, 480, true, 60, "16:9", 54000, {76, 248, 228, false}, {4, 3, 15, false}},
    {12, 2880, 240, false, 60, "4:3", 54000, {76, 248, 228, false}, {4, 3, 15, false}},
    {13, 2880, 240, false, 60, "16:9", 54000, {76, 248, 228, false}, {4, 3, 15, false}},
    {14, 1440, 480, false, 60, "4:3", 54000, {32, 124, 120, false}, {9, 6, 30, false}},
    {15, 1440, 480, false, 60, "16:9", 54000, {32, 124, 120, false}, {9, 6, 30, false}},
    {16, 1920, 1080, false, 60, "16:9", 148500, {88, 44, 148, true}, {4, 5, 36, true}},
    {17, 720, 576, false, 50, "4:3", 27000, {12, 64, 68, false}, {5, 5, 39, false}},
    {18, 720, 576, false, 50, "16:9", 27000, {12, 64, 68, false}, {5, 5, 39, false}},
    {19, 1280, 720, false, 50, "16:9", 74250, {440, 40, 220, true}, {5, 5, 20, true}},
    {20, 1920, 1080, true, 50, "16:9", 74250, {528, 44, 148, true}, {2, 5, 15, true}},
    {21, 1440, 576, true, 50, "4:3", 27000, {24, 126, 138, false}, {2, 3, 19, false}},
    {22, 1440, 576, true, 50, "16:9", 27000, {24, 126, 138, false}, {2, 3, 19, false}},
    {23, 1440, 288, false, 50, "4:3", 27000, {24, 126, 138, false}, {2, 3, 19, false}},
    {24, 1440, 288, false, 50, "16:9", 27000, {24, 126, 138, false}, {2, 3, 19, false}},
    {25, 2880, 576, true, 50, "4:3", 54000, {48, 252, 276, false}, {2, 3, 19, false}},
    {26, 2880, 576, true, 50, "16:9", 54000, {48, 252, 276, false}, {2, 3, 19, false}},
    {27, 2880, 288, false, 50, "4:3", 54000, {48, 252, 276, false}, {2, 3, 19, false}},
    {28, 2880, 288, false, 50, "16:9", 54000, {48, 252, 276, false}, {2, 3, 19, false}},
    {29, 1440, 576, false, 50, "4:3", 54000, {24, 128, 136, false}, {5, 5, 39, false}},
    {30, 1440, 576, false, 50, "16:9", 54000, {24, 128, 136, false}, {5, 5, 39, false}},
    {31, 1920, 1080, false, 50, "16:9", 148500, {528, 44, 148, true}, {4, 5, 36, true}},
    {32, 1920, 1080, false, 24, "16:9", 74250, {638, 44, 148, true}, {4, 5, 36, true}},
    {33, 1920, 1080, false, 25, "16:9", 74250, {528, 44, 148, true}, {4, 5, 36, true}},
    {34, 1920, 1080, false, 30, "16:9", 74250, {88, 44, 148, true}, {4, 5, 36, true}},
    {35, 2880, 480, false, 60, "4:3", 108000, {64, 248, 240, false}, {9, 6, 30, false}},
    {36, 2880, 480, false, 60, "16:9", 108000, {64, 248, 240, false}, {9, 6, 30, false}},
    {37, 2880, 576, false, 50, "4:3", 108000, {48, 256, 272, false}, {5, 5, 39, false}},
    {38, 2880, 576, false, 50, "16:9", 108000, {48, 256, 272, false}, {5, 5, 39, false}},
    {39, 1920, 1080, true, 50, "16:9", 72000, {32, 168, 184, true}, {23, 5, 57, false}},
    {40, 1920, 1080, true, 100, "16:9", 148500, {528, 44, 148, true}, {2, 5, 15, true}},
    {41, 1280, 720, false, 100, "16:9", 148500, {440, 40, 220, true}, {5, 5, 20, true}},
    {42, 720, 576, false, 100, "4:3", 54000, {12, 64, 68, false}, {5, 5, 39, false}},
    {43, 720, 576, false, 100, "16:9", 54000, {12, 64, 68, false}, {5, 5, 39, false}},
    {44, 1440, 576, true, 100, "4:3", 54000, {24, 126, 138, false}, {2, 3, 19, false}},
    {45, 1440, 576, true, 100, "16:9", 54000, {24, 126, 138, false}, {2, 3, 19, false}},
    {46, 1920, 1080, true, 120, "16:9", 148500, {88, 44, 148, true}, {2, 5, 15, true}},
    {47, 1280, 720, false, 120, "16:9", 148500, {110, 40, 220, true}, {5, 5, 20, true}},
    {48, 720, 480, false, 120, "4:3", 54000, {16, 62, 60, false}, {9, 6, 30, false}},
    {49, 720, 480, false, 120, "16:9", 54000, {16, 62, 60, false}, {9, 6, 30, false}},
    {50, 1440, 480, true, 120, "4:3", 54000, {38, 124, 114, false}, {4, 3, 15, false}},
    {51, 1440, 480, true, 120, "16:9", 54000, {38, 124, 114, false}, {4, 3, 15, false}},
    {52, 720, 576, false, 200, "4:3", 108000, {12, 64, 68, false}, {5, 5, 39, false}},
    {53, 720, 576, false, 200, "16:9", 108000, {12, 64, 68, false}, {5, 5, 39, false}},
    {54, 1440, 576, true, 200, "4:3", 108000, {24, 126, 138, false}, {2, 3, 19, false}},
    {55, 1440, 576, true, 200, "16:9", 108000, {24, 126, 138, false}, {2, 3, 19, false}},
    {56, 720, 480, false, 240, "4:3", 108000, {16, 62, 60, false}, {9, 6, 30, false}},
    {57, 720, 480, false, 240, "16:9", 108000, {16, 62, 60, false}, {9, 6, 30, false}},
    {58, 1440, 480, true, 240, "4:3", 108000, {38, 124, 114, false}, {4, 3, 15, false}},
    {59, 1440, 480, true, 240, "16:9", 108000, {38, 124, 114, false}, {4, 3, 15, false}},
    {60, 1280, 720, false, 24, "16:9", 59400, {1760, 40, 220, true}, {5, 5, 20, true}},
    {61, 1280, 720, false, 25, "16:9", 74250, {2420, 40, 220, true}, {5, 5, 20, true}},
    {62, 1280, 720, false, 30, "16:9", 74250, {1760, 40, 220, true}, {5, 5, 20, true}},
    {63, 1920, 1080, false, 120, "16:9", 297000, {88, 44, 148, true}, {4, 5, 36, true}},
    {64, 1920, 1080, false, 100, "16:9", 297000, {528, 44, 148, true}, {4, 5, 36, true}},
    {65, 1280, 720, false, 24, "64:27", 59400, {1760, 40, 220, true}, {5, 5, 20, true}},
    {66, 1280, 720, false, 25, "64:27", 74250, {2420, 40, 220, true}, {5, 5, 20, true}},
    {67, 1280, 720, false, 30, "64:27", 74250, {1760, 40, 220, true}, {5, 5, 20, true}},
    {68, 1280, 720, false, 50, "64:27", 74250, {440, 40, 220, true}, {5, 5, 20, true}},
    {69, 1280, 720, false, 60, "64:27", 74250, {110, 40, 220, true}, {5, 5, 20, true}},
    {70, 1280, 720, false, 100, "64:27", 148500, {440, 40, 220, true}, {5, 5, 20, true}},
    {71, 1280, 720, false, 120, "64:27", 148500, {110, 40, 220, true}, {5, 5, 20, true}},
    {72, 1920, 1080, false, 24, "64:27", 74250, {638, 44, 148, true}, {4, 5, 36, true}},
    {73, 1920, 1080, false, 25, "64:27", 74250, {528, 44, 148, true}, {4, 5, 36, true}},
    {74, 1920, 1080, false, 30, "64:27", 74250, {88, 44, 148, true}, {4, 5, 36, true}},
    {75, 1920, 1080, false, 50, "64:27", 148500, {528, 44, 148, true}, {4, 5, 36, true}},
    {76, 1920, 1080, false, 60, "64:27", 148500, {88, 44, 148, true}, {4, 5, 36, true}},
    {77, 1920, 1080, false, 100, "64:27", 297000, {528, 44, 148, true}, {4, 5, 36, true}},
    {78, 1920, 1080, false, 120, "64:27", 297000, {88, 44, 148, true}, {4, 5, 36, true}},
    {79, 1680, 720, false, 24, "64:27", 59400, {1360, 40, 220, true}, {5, 5, 20, true}},
    {80, 1680, 720, false, 25, "64:27", 59400, {1228, 40, 220, true}, {5, 5, 20, true}},
    {81, 1680, 720, false, 30, "64:27", 59400, {700, 40, 220, true}, {5, 5, 20, true}},
    {82, 1680, 720, false, 50, "64:27", 82500, {260, 40, 220, true}, {5, 5, 20, true}},
    {83, 1680, 720, false, 60, "64:27", 99000, {260, 40, 220, true}, {5, 5, 20, true}},
    {84, 1680, 720, false, 100, "64:27", 165000, {60, 40, 220, true}, {5, 5, 95, true}},
    {85, 1680, 720, false, 120, "64:27", 198000, {60, 40, 220, true}, {5, 5, 95, true}},
    {86, 2560, 1080, false, 24, "64:27", 99000, {998, 44, 148, true}, {4, 5, 11, true}},
    {87, 2560, 1080, false, 25, "64:27", 90000, {448, 44, 148, true}, {4, 5, 36, true}},
    {88, 2560, 1080, false, 30, "64:27", 118800, {768, 44, 148, true}, {4, 5, 36, true}},
    {89, 2560, 1080, false, 50, "64:27", 185625, {548, 44, 148, true}, {4, 5, 36, true}},
    {90, 2560, 1080, false, 60, "64:27", 198000, {248, 44, 148, true}, {4, 5, 11, true}},
    {91, 2560, 1080, false, 100, "64:27", 371250, {218, 44, 148, true}, {4, 5, 161, true}},
    {92, 2560, 1080, false, 120, "64:27", 495000, {548, 44, 148, true}, {4, 5, 161, true}},
    {93, 3840, 2160, false, 24, "16:9", 297000, {1276, 88, 296, true}, {8, 10, 72, true}},
    {94, 3840, 2160, false, 25, "16:9", 297000, {1056, 88, 296, true}, {8, 10, 72, true}},
    {95, 3840, 2160, false, 30, "16:9", 297000, {176, 88, 296, true}, {8, 10, 72, true}},
    {96, 3840, 2160, false, 50, "16:9", 594000, {1056, 88, 296, true}, {8, 10, 72, true}},
    {97, 3840, 2160, false, 60, "16:9", 594000, {176, 88, 296, true}, {8, 10, 72, true}},
    {98, 4096, 2160, false, 24, "256:135", 297000, {1020, 88, 296, true}, {8, 10, 72, true}},
    {99, 4096, 2160, false, 25, "256:135", 297000, {968, 88, 128, true}, {8, 10, 72, true}},
    {100, 4096, 2160, false, 30, "256:135", 297000, {88, 88, 128, true}, {8, 10, 72, true}},
    {101, 4096, 2160, false, 50, "256:135", 594000, {968, 88, 128, true}, {8, 10, 72, true}},
    {102, 4096, 2160, false, 60, "256:135", 594000, {88, 88, 128, true}, {8, 10, 72, true}},
    {103, 3840, 2160, false, 24, "64:27", 297000, {1276, 88, 296, true}, {8, 10, 72, true}},
    {104, 3840, 2160, false, 25, "64:27", 297000, {1056, 88, 296, true}, {8, 10, 72, true}},
    {105, 3840, 2160, false, 30, "64:27", 297000, {176, 88, 296, true}, {8, 10, 72, true}},
    {106, 3840, 2160, false, 50, "64:27", 594000, {1056, 88, 296, true}, {8, 10, 72, true}},
    {107, 3840, 2160, false, 60, "64:27", 594000, {176, 88, 296, true}, {8, 10, 72, true}},
    {108, 1280, 720, false, 48, "16:9", 90000, {960, 40, 220, true}, {5, 5, 20, true}},
    {109, 1280, 720, false, 48, "64:27", 90000, {960, 40, 220, true}, {5, 5, 20, true}},
    {110, 1680, 720, false, 48, "64:27", 99000, {810, 40, 220, true}, {5, 5, 20, true}},
    {111, 1920, 1080, false, 48, "16:9", 148500, {638, 44, 148, true}, {4, 5, 36, true}},
    {112, 1920, 1080, false, 48, "64:27", 148500, {638, 44, 148, true}, {4, 5, 36, true}},
    {113, 2560, 1080, false, 48, "64:27", 198000, {998, 44, 148, true}, {4, 5, 11, true}},
    {114, 3840, 2160, false, 48, "16:9", 594000, {1276, 88, 296, true}, {8, 10, 72, true}},
    {115, 4096, 2160, false, 48, "256:135", 594000, {1020, 88, 296, true}, {8, 10, 72, true}},
    {116, 3840, 2160, false, 48, "64:27", 594000, {1276, 88, 296, true}, {8, 10, 72, true}},
    {117, 3840, 2160, false, 100, "16:9", 1188000, {1056, 88, 296, true}, {8, 10, 72, true}},
    {118, 3840, 2160, false, 120, "16:9", 1188000, {176, 88, 296, true}, {8, 10, 72, true}},
    {119, 3840, 2160, false, 100, "64:27", 1188000, {1056, 88, 296, true}, {8, 10, 72, true}},
    {120, 3840, 2160, false, 120, "64:27", 1188000, {176, 88, 296, true}, {8, 10, 72, true}},
    {121, 5120, 2160, false, 24, "64:27", 396000, {1996, 88, 296, true}, {8, 10, 22, true}},
    {122, 5120, 2160, false, 25, "64:27", 396000, {1696, 88, 296, true}, {8, 10, 22, true}},
    {123, 5120, 2160, false, 30, "64:27", 396000, {664, 88, 128, true}, {8, 10, 22, true}},
    {124, 5120, 2160, false, 48, "64:27", 742500, {746, 88, 296, true}, {8, 10, 297, true}},
    {125, 5120, 2160, false, 50, "64:27", 742500, {1096, 88, 296, true}, {8, 10, 72, true}},
    {126, 5120, 2160, false, 60, "64:27", 742500, {164, 88, 128, true}, {8, 10, 72, true}},
    {127, 5120, 2160, false, 100, "64:27", 1485000, {1096, 88, 296, true}, {8, 10, 72, true}},
    {193, 5120, 2160, false, 120, "64:27", 1485000, {164, 88, 128, true}, {8, 10, 72, true}},
    {194, 7680, 4320, false, 24, "16:9", 1188000, {2552, 176, 592, true}, {16, 20, 144, true}},
    {195, 7680, 4320, false, 25, "16:9", 1188000, {2352, 176, 592, true}, {16, 20, 44, true}},
    {196, 7680, 4320, false, 30, "16:9", 1188000, {552, 176, 592, true}, {16, 20, 44, true}},
    {197, 7680, 4320, false, 48, "16:9", 2376000, {2552, 176, 592, true}, {16, 20, 144, true}},
    {198, 7680, 4320, false, 50, "16:9", 2376000, {2352, 176, 592, true}, {16, 20, 44, true}},
    {199, 7680, 4320, false, 60, "16:9", 2376000, {552, 176, 592, true}, {16, 20, 44, true}},
    {200, 7680, 4320, false, 100, "16:9", 4752000, {2112, 176, 592, true}, {16, 20, 144, true}},
    {201, 7680, 4320, false, 120, "16:9", 4752000, {352, 176, 592, true}, {16, 20, 144, true}},
    {202, 7680, 4320, false, 24, "64:27", 1188000, {2552, 176, 592, true}, {16, 20, 144, true}},
    {203, 7680, 4320, false, 25, "64:27", 1188000, {2352, 176, 592, true}, {16, 20, 44, true}},
    {204, 7680, 4320, false, 30, "64:27", 1188000, {552, 176, 592, true}, {16, 20, 44, true}},
    {205, 7680, 4320, false, 48, "64:27", 2376000, {2552, 176, 592, true}, {16, 20, 144, true}},
    {206, 7680, 4320, false, 50, "64:27", 2376000, {2352, 176, 592, true}, {16, 20, 44, true}},
    {207, 7680, 4320, false, 60, "64:27", 2376000, {552, 176, 592, true}, {16, 20, 44, true}},
    {208, 7680, 4320, false, 100, "64:27", 4752000, {2112, 176, 592, true}, {16, 20, 144, true}},
    {209, 7680, 4320, false, 120, "64:27", 4752000, {352, 176, 592, true}, {16, 20, 144, true}},
    {210, 10240, 4320, false, 24, "64:27", 1485000, {1492, 176, 592, true}, {16, 20, 594, true}},
    {211, 10240, 4320, false, 25, "64:27", 1485000, {2492, 176, 592, true}, {16, 20, 44, true}},
    {212, 10240, 4320, false, 30, "64:27", 1485000, {288, 176, 296, true}, {16, 20, 144, true}},
    {213, 10240, 4320, false, 48, "64:27", 2970000, {1492, 176, 592, true}, {16, 20, 594, true}},
    {214, 10240, 4320, false, 50, "64:27", 2970000, {2492, 176, 592, true}, {16, 20, 44, true}},
    {215, 10240, 4320, false, 60, "64:27", 2970000, {288, 176, 296, true}, {16, 20, 144, true}},
    {216, 10240, 4320, false, 100, "64:27", 5940000, {2192, 176, 592, true}, {16, 20, 144, true}},
    {217, 10240, 4320, false, 120, "64:27", 5940000, {288, 176, 296, true}, {16, 20, 144, true}},
    {218, 4096, 2160, false, 100, "256:135", 1188000, {800, 88, 296, true}, {8, 10, 72, true}},
    {219, 4096, 2160, false, 120, "256:135", 1188000, {88, 88, 128, true}, {8, 10, 72, true}},
};

// HDMI 1.4b's four extended-resolution codes.
constexpr VicRow kHdmiVics[] = {
    {1, 3840, 2160, false, 30, "16:9", 297000, {176, 88, 296, true}, {8, 10, 72, true}},
    {2, 3840, 2160, false, 25, "16:9", 297000, {1056, 88, 296, true}, {8, 10, 72, true}},
    {3, 3840, 2160, false, 24, "16:9", 297000, {1276, 88, 296, true}, {8, 10, 72, true}},
    {4, 4096, 2160, false, 24, "256:135", 297000, {1020, 88, 296, true}, {8, 10, 72, true}},
};

// Turns a compact row into a timing and a mode that must agree. The timing keeps vertical values
// per field and the mode keeps whole-frame lines, so an interlaced row has its height halved for
// one and its blanking doubled for the other.
Vic FromRow(const VicRow& r) {
  Timing t;
  t.pixelClockKHz = r.kHz;
  t.hActive = r.h;
  t.hFront = r.hs.front;
  t.hSync = r.hs.sync;
  t.hBack = r.hs.back;
  t.hSyncPositive = r.hs.positive;
  t.interlaced = r.i;
  t.vActive = r.i ? r.v / 2 : r.v;
  t.vFront = r.vs.front;
  t.vSync = r.vs.sync;
  t.vBack = r.vs.back;
  t.vSyncPositive = r.vs.positive;
  // An interlaced frame has a line more than its two fields' blanking, but
  // VIC 39 (1250 lines, from an older 50 Hz system) splits evenly.
  const int vTotal = r.v + (r.i ? 2 : 1) * t.VBlank() + (r.i && r.vic != 39 ? 1 : 0);
  // VIC 5, traced: 1920 + 88 + 44 + 148 = 2200 across; blanking is 2 + 5 + 15 = 22 lines a field,
  // so 1080 + 2 * 22 + 1 = 1125 down. VIC 39 has 85 blanking lines a field and no extra one: 1080
  // + 170 = 1250.
  return {r.vic, {r.h, r.v, r.i, r.hz, r.aspect, r.kHz, t.HTotal(), vTotal}, t};
}

// Makes a mode from a DMT entry, with the nominal rate supplied by the caller's table and the
// aspect text left empty. The totals come from the entry's timing.
VideoMode FromDmt(const DmtMode& d, int refreshHz) {
  const Timing t = d.ToTiming();
  // Doubling comes before rounding so that a half line in a field's total isn't lost: 408.5 lines
  // a field would give a frame of 817, where rounding first would give 818.
  return {d.width,      d.height,
          d.interlaced, refreshHz,
          "",           d.pixelClockKHz,
          t.HTotal(),   static_cast<int>(std::lround(t.VTotal() * (d.interlaced ? 2 : 1)))};
}

// The third set names DMT modes by size, rate and blanking.
struct Named {
  // The hz here is a whole rate, matched against the rounded rate of a DMT mode, and a w of 0
  // marks an unused place.
  int w, h, hz;
  // Needed to tell apart modes that share size and rate, such as the two 1280x768 ones at 60 Hz.
  bool reduced;
};

// One row for each of six bytes, highest bit first, so position carries the meaning: the second
// entry of the second row stands for bit 6 of byte 7. Entries can't be moved or dropped without
// shifting the bits of those after them; the zero ones fill up the last row.
constexpr Named kEstablishedIII[6][8] = {
    {{640, 350, 85, false},
     {640, 400, 85, false},
     {720, 400, 85, false},
     {640, 480, 85, false},
     {848, 480, 60, false},
     {800, 600, 85, false},
     {1024, 768, 85, false},
     {1152, 864, 75, false}},
    {{1280, 768, 60, true},
     {1280, 768, 60, false},
     {1280, 768, 75, false},
     {1280, 768, 85, false},
     {1280, 960, 60, false},
     {1280, 960, 85, false},
     {1280, 1024, 60, false},
     {1280, 1024, 85, false}},
    {{1360, 768, 60, false},
     {1440, 900, 60, true},
     {1440, 900, 60, false},
     {1440, 900, 75, false},
     {1440, 900, 85, false},
     {1400, 1050, 60, true},
     {1400, 1050, 60, false},
     {1400, 1050, 75, false}},
    {{1400, 1050, 85, false},
     {1680, 1050, 60, true},
     {1680, 1050, 60, false},
     {1680, 1050, 75, false},
     {1680, 1050, 85, false},
     {1600, 1200, 60, false},
     {1600, 1200, 65, false},
     {1600, 1200, 70, false}},
    {{1600, 1200, 75, false},
     {1600, 1200, 85, false},
     {1792, 1344, 60, false},
     {1792, 1344, 75, false},
     {1856, 1392, 60, false},
     {1856, 1392, 75, false},
     {1920, 1200, 60, true},
     {1920, 1200, 60, false}},
    {{1920, 1200, 75, false},
     {1920, 1200, 85, false},
     {1920, 1440, 60, false},
     {1920, 1440, 75, false},
     {0, 0, 0, false},
     {0, 0, 0, false},
     {0, 0, 0, false},
     {0, 0, 0, false}},
};

// Searches the DMT table by size, blanking and rounded rate, giving the first match or null.
// Interlaced modes are passed over, since Named has no way to ask for one.
const DmtMode* FindDmtBlanking(const Named& n) {
  for (const DmtMode& d : DmtModes()) {
    if (d.width != n.w || d.height != n.h || d.interlaced || d.reducedBlanking != n.reduced) continue;
    // DMT rates often aren't whole, so they are rounded before the comparison: one of 59.87 Hz
    // counts as 60, while an exact test would miss it.
    if (std::lround(d.ToTiming().RefreshHz()) == n.hz) return &d;
  }
  return nullptr;
}

// Writes the id as two hex digits, taking the high four bits and then the low four: 36 gives 2 and
// 4, hence DMT 0x24. Bits above the low eight don't show.
std::string DmtOrigin(int id) {
  const char digits[] = "0123456789ABCDEF";
  return std::string("DMT 0x") + digits[(id >> 4) & 15] + digits[id & 15];
}

// Everything the public functions point into. The vectors must not grow once Build has returned,
// since a reallocation would leave earlier spans and pointers dangling.
struct Tables {
  std::vector<Vic> vics, hdmiVics;
  std::vector<EstablishedMode> established, establishedIII;
};

// The lambda runs once, on the first call, and C++ makes concurrent first callers wait for it, so
// no explicit set-up or lock is needed. Later calls return the same object.
const Tables& Build() {
  static const Tables tables = [] {
    Tables t;
    for (const VicRow& r : kVics) t.vics.push_back(FromRow(r));
    for (const VicRow& r : kHdmiVics) t.hdmiVics.push_back(FromRow(r));
    // Bytes 35 to 37: four modes are no DMT mode (IBM VGA text and early
    // Apple modes) and carry their own clock and totals.
    struct Est {
      // A nonzero dmt picks a DMT entry by id and leaves w, h, kHz and both sides unread; zero
      // means the row describes the mode in full. The bit counts down from 7, the highest.
      int byte, bit, dmt, w, h, hz;
      const char* origin;
      std::uint32_t kHz;
      Side hs, vs;
    };
    // The Apple row of 640x480, traced: 864 pixels by 525 lines make 453600, and 30240000 / 453600
    // is 66.67 Hz, listed as 67.
    static constexpr Est kEst[] = {
        {35, 7, 0, 720, 400, 70, "IBM", 28320, {18, 108, 54, false}, {21, 2, 26, true}},
        {35, 6, 0, 720, 400, 88, "IBM", 35500, {18, 108, 54, false}, {12, 2, 35, true}},
        {35, 5, 0x04, 640, 480, 60, "", 0, {}, {}},
        {35, 4, 0, 640, 480, 67, "Apple", 30240, {64, 64, 96, false}, {3, 3, 39, false}},
        {35, 3, 0x05, 640, 480, 72, "", 0, {}, {}},
        {35, 2, 0x06, 640, 480, 75, "", 0, {}, {}},
        {35, 1, 0x08, 800, 600, 56, "", 0, {}, {}},
        {35, 0, 0x09, 800, 600, 60, "", 0, {}, {}},
        {36, 7, 0x0A, 800, 600, 72, "", 0, {}, {}},
        {36, 6, 0x0B, 800, 600, 75, "", 0, {}, {}},
        {36, 5, 0, 832, 624, 75, "Apple", 57284, {32, 64, 224, false}, {1, 3, 39, false}},
        {36, 4, 0x0F, 1024, 768, 87, "", 0, {}, {}},
        {36, 3, 0x10, 1024, 768, 60, "", 0, {}, {}},
        {36, 2, 0x11, 1024, 768, 70, "", 0, {}, {}},
        {36, 1, 0x12, 1024, 768, 75, "", 0, {}, {}},
        {36, 0, 0x24, 1280, 1024, 75, "", 0, {}, {}},
        {37, 7, 0, 1152, 870, 75, "Apple", 100000, {48, 128, 128, true}, {3, 3, 39, true}},
    };
    for (const Est& e : kEst) {
      EstablishedMode m;
      m.byte = e.byte;
      m.bit = e.bit;
      m.origin = e.origin;
      if (e.dmt) {
        // The result is dereferenced at once, so each nonzero id in kEst has to be one that
        // FindDmt knows.
        m.mode = FromDmt(*FindDmt(e.dmt), e.hz);
        m.origin = DmtOrigin(e.dmt);
        m.timing = FindDmt(e.dmt)->ToTiming();
      } else {
        // Reuses the row conversion for the modes outside DMT. The 0 is no real code and the
        // entry's vic is discarded; false fits because all of these are progressive.
        const Vic v = FromRow({0, e.w, e.h, false, e.hz, "", e.kHz, e.hs, e.vs});
        m.mode = v.mode;
        m.timing = v.timing;
      }
      // Entries keep the order of kEst, from bit 7 of byte 35 to bit 7 of byte 37, 17 in all.
      t.established.push_back(m);
    }
    for (int byte = 0; byte < 6; ++byte) {
      for (int k = 0; k < 8; ++k) {
        const Named& n = kEstablishedIII[byte][k];
        if (!n.w) continue;
        const DmtMode* d = FindDmtBlanking(n);
        // A name without a DMT match is left out, so places in the vector can't be worked out from
        // byte and bit; the stored values have to be used.
        if (!d) continue;
        // The bitmap starts at byte 6 of the descriptor, and column 0 is bit 7: row 1, column 1
        // becomes byte 7, bit 6, the 1280x768 mode at 60 Hz without reduced blanking.
        t.establishedIII.push_back({6 + byte, 7 - k, FromDmt(*d, n.hz), DmtOrigin(d->id), d->ToTiming()});
      }
    }
    return t;
  }();
  return tables;
}

}  // namespace

// Gives the exact rate, unlike the stored whole one. VIC 1: 25175000 / (800 * 525) = 59.94 Hz
// against a nominal 60. Interlaced modes are doubled because vTotal spans two fields, so the 30
// frames of VIC 5 give 60 fields.
double VideoMode::RefreshHz() const {
  // The cast makes the product a double, so large totals can't overflow an int. A total of zero
  // then leads to a rate of 0 instead of a division by zero.
  const double frame = static_cast<double>(hTotal) * vTotal;
  if (frame <= 0) return 0;
  return pixelClockKHz * 1000.0 / frame * (interlaced ? 2 : 1);
}

// Line rate in kHz, the clock's own unit: 148500 / 2200 = 67.5 for VIC 16. Interlace needs no
// doubling, as the time one line takes is the same in either case. An hTotal of 0 gives 0.
double VideoMode::HorizontalKHz() const {
  return hTotal > 0 ? static_cast<double>(pixelClockKHz) / hTotal : 0;
}

std::span<const Vic> VicTable() { return Build().vics; }

// Searches by number instead of indexing: the codes run from 1 to 127 and go on at 193, so row
// position and code part ways there. Codes such as 0 or 150 give null.
const Vic* FindVicEntry(int vic) {
  for (const Vic& v : Build().vics)
    if (v.vic == vic) return &v;
  return nullptr;
}

// Passes null on for an unknown code; otherwise the result points at the mode inside the table's
// entry, so no copy is made.
const VideoMode* FindVic(int vic) {
  const Vic* v = FindVicEntry(vic);
  return v ? &v->mode : nullptr;
}

std::span<const Vic> HdmiVicTable() { return Build().hdmiVics; }

// HDMI codes are a numbering of their own, so they need their own search: HDMI VIC 1 is 3840x2160
// at 30 Hz, whereas VIC 1 is 640x480 at 60 Hz.
const Vic* FindHdmiVicEntry(int hdmiVic) {
  for (const Vic& v : Build().hdmiVics)
    if (v.vic == hdmiVic) return &v;
  return nullptr;
}

// Both spans list the modes that can be named, not those a display has set; byte and bit in each
// entry tell a caller which flag to test.
std::span<const EstablishedMode> EstablishedTimings() { return Build().established; }
std::span<const EstablishedMode> EstablishedTimingsIII() { return Build().establishedIII; }

}  // namespace edid
