// The two fonts of the graphics library, generated at build time by make_fonts
// from the system's font files (see NOTICE for their origins).
#pragma once
#include <cstdint>

namespace velomar {

namespace fonts {

// 8 x 8 bitmap font in code page 437 order: 8 rows per glyph, bit 7 leftmost.
extern const uint8_t kBitmap8x8[256][8];

// Hershey Roman triplex stroke font for ASCII 32-127, in font units, y growing
// downward. A glyph is a run of points; a point with x == kPenUp lifts the pen.
struct StrokePoint {
  int8_t x, y;
};
constexpr int8_t kPenUp = -128;
struct StrokeGlyph {
  int8_t left, right;  // bearings: the advance is right - left
  uint16_t first;      // index of the first point in kTriplexPoints
  uint16_t count;
};
extern const StrokeGlyph kTriplexGlyphs[96];
extern const StrokePoint kTriplexPoints[];
extern const int kTriplexPointCount;
// Top of the capitals and the baseline (font units, from the letter H).
extern const int kTriplexCapTop;
extern const int kTriplexBaseline;

}  // namespace fonts

}  // namespace velomar
