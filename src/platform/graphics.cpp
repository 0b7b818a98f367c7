/*
 * Draws lines, circles and text into an in-memory canvas of one byte a pixel, with all settings
 * held in the one GraphState g. Every mark ends in Plot, which drops points that fall off the
 * screen or have no canvas. OutTextXY measures a string, places its box and hands a TextFrame to
 * the bitmap or the stroke routine. RegisterGraphicsDriver must succeed before InitGraph can
 * allocate the canvas, and CloseGraph frees it. Nothing here locks g, so the calls must not run on
 * several threads at once.
 */
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/grid.h"
#include "platform/fonts/font_data.h"

namespace velomar {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Size 4 draws the triplex font at its design size, one font unit a pixel.
constexpr int kTriplexDesignSize = 4;

bool failDriver = false, failFont = false;
bool driverRegistered = false, fontRegistered = false;

struct GraphState {
  bool active = false;
  // Empty before InitGraph and after CloseGraph; Plot and GetPixel take emptiness to mean there is
  // no canvas.
  std::vector<uint8_t> pixels;
  int colour = 15;
  int curX = 0, curY = 0;
  int font = DefaultFont, direction = HorizDir, size = 1;
  // Fractions that scale stroke text only. SetUserCharSize keeps them positive, so the scale
  // functions never divide by zero.
  int multX = 1, divX = 1, multY = 1, divY = 1;
  int horiz = LeftText, vert = TopText;
  std::vector<DrawnText> texts;
};
GraphState g;

void Plot(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || g.pixels.empty()) return;
  g.pixels[GridIndex(x, y, kWidth)] = static_cast<uint8_t>(colour & 15);
}

// Liang-Barsky: cuts the segment to the screen so a far-off point costs nothing.
bool ClipLine(double& x1, double& y1, double& x2, double& y2) {
  // t runs from 0 at the first point to 1 at the second; each edge may raise t0 or lower t1. From
  // (-10, 0) to (10, 0) the left edge gives t = -10 / -20 = 0.5, so the line starts at x = 0.
  double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1, kWidth - 1 - x1, y1, kHeight - 1 - y1};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the segment is either wholly outside it or not limited by it, and
    // there is no crossing to divide for.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      double t = q[i] / p[i];
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  // The new end is also reckoned from the old x1 and y1, so the new start waits in nx1 and ny1
  // until that is done.
  double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
  x2 = x1 + t1 * dx, y2 = y1 + t1 * dy;
  x1 = nx1, y1 = ny1;
  return true;
}

// Bresenham, both end points included.
void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  bool outside = x1 < 0 || y1 < 0 || x1 >= kWidth || y1 >= kHeight || x2 < 0 || y2 < 0 || x2 >= kWidth || y2 >= kHeight;
  if (outside) {
    double a = x1, b = y1, c = x2, d = y2;
    if (!ClipLine(a, b, c, d)) return;
    x1 = static_cast<int>(std::lround(a)), y1 = static_cast<int>(std::lround(b));
    x2 = static_cast<int>(std::lround(c)), y2 = static_cast<int>(std::lround(d));
  }
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  // One error term serves every slope, and both tests below use its value from before either step.
  // From (0, 0) to (2, 1) it starts at 2 - 1 = 1 and the loop plots (0, 0), (1, 1), (2, 1).
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x1 += sx;
    if (e2 <= dx) err += dx, y1 += sy;
  }
}

// Measuring, drawing and recording all ask here, so they agree on the font: a triplex style
// without a registered font falls back to the bitmap font throughout.
bool UseTriplex() { return g.font == TriplexFont && fontRegistered; }

int Size() { return std::clamp(g.size, 1, 10); }

int CapHeightUnits() { return fonts::kTriplexBaseline - fonts::kTriplexCapTop; }

// The sum starts in double, so size 2 with 3/2 across gives 0.5 * 3 / 2 = 0.75 instead of an
// integer division.
double StrokeScaleX() { return double(Size()) / kTriplexDesignSize * g.multX / g.divX; }
double StrokeScaleY() { return double(Size()) / kTriplexDesignSize * g.multY / g.divY; }

const fonts::StrokeGlyph* GlyphOf(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Other bytes are measured and drawn as a question mark, which keeps the table index within 0 to
  // 95.
  if (u < 32 || u > 127) u = '?';
  return &fonts::kTriplexGlyphs[u - 32];
}

// Text drawn in its own frame (u along the text from its start, v down from its
// top), turned onto the screen from the box's top-left corner.
struct TextFrame {
  int boxX, boxY, length;
  bool vertical;
  void Map(double u, double v, int& x, int& y) const {
    // Turned text starts at the bottom: u = 0 lands on boxY + length, one row below the box, and u
    // = length on its top row.
    if (vertical) {
      x = boxX + static_cast<int>(std::lround(v));
      y = boxY + length - static_cast<int>(std::lround(u));
    } else {
      x = boxX + static_cast<int>(std::lround(u));
      y = boxY + static_cast<int>(std::lround(v));
    }
  }
};

void DrawBitmapText(const TextFrame& frame, const std::string& text) {
  int n = Size();
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* rows = fonts::kBitmap8x8[static_cast<unsigned char>(text[i])];
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        // The high bit is the leftmost pixel: a row of 0x81 lights columns 0 and 7.
        if (!(rows[r] & (0x80 >> c))) continue;
        for (int dy = 0; dy < n; ++dy) {
          for (int dx = 0; dx < n; ++dx) {
            int x, y;
            // In the turned frame a pixel at u is the one ending at u + 1.
            double u = static_cast<double>(i) * 8 * n + c * n + dx;
            if (frame.vertical) u += 1;
            frame.Map(u, r * n + dy, x, y);
            Plot(x, y, g.colour);
          }
        }
      }
    }
  }
}

void DrawStrokeText(const TextFrame& frame, const std::string& text) {
  double sx = StrokeScaleX(), sy = StrokeScaleY();
  double pen = 0;
  for (char c : text) {
    const fonts::StrokeGlyph* glyph = GlyphOf(c);
    // Each glyph begins with the pen up, so no stroke joins it to the character before.
    bool down = false;
    int lastX = 0, lastY = 0;
    for (int k = 0; k < glyph->count; ++k) {
      const fonts::StrokePoint& p = fonts::kTriplexPoints[glyph->first + k];
      if (p.x == fonts::kPenUp) {
        down = false;
        continue;
      }
      int x, y;
      // The glyph's left edge goes to the pen and the top of the capitals to v = 0; points below
      // the baseline therefore fall outside the measured box.
      frame.Map(pen + (p.x - glyph->left) * sx, (p.y - fonts::kTriplexCapTop) * sy, x, y);
      if (down) DrawLine(lastX, lastY, x, y, g.colour);
      lastX = x, lastY = y, down = true;
    }
    pen += (glyph->right - glyph->left) * sx;
  }
}

}  // namespace

bool RegisterGraphicsDriver() {
  driverRegistered = !failDriver;
  return driverRegistered;
}

bool RegisterStrokedFont() {
  // The tables must describe the capitals, or every title would be a dot.
  fontRegistered = !failFont && CapHeightUnits() > 0 && fonts::kTriplexPointCount > 0;
  return fontRegistered;
}

// Passing true also withdraws a registration already made; passing false does not bring it back
// until the Register function is called again.
void FailGraphicsRegistration(bool driver, bool font) {
  failDriver = driver;
  failFont = font;
  if (driver) driverRegistered = false;
  if (font) fontRegistered = false;
}

int InitGraph() {
  if (!driverRegistered) return grFileNotFound;
  try {
    g.pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  } catch (const std::bad_alloc&) {
    g.pixels.clear();
    return grNoLoadMem;
  }
  g.active = true;
  g.colour = 15;
  g.curX = g.curY = 0;
  g.font = DefaultFont, g.direction = HorizDir, g.size = 1;
  g.multX = g.divX = g.multY = g.divY = 1;
  g.horiz = LeftText, g.vert = TopText;
  g.texts.clear();
  return grOk;
}

std::string GraphErrorMessage(int code) {
  switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not initialised";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Graphics driver not registered";
    case grInvalidDriver: return "Invalid graphics driver";
    case grNoLoadMem: return "Not enough memory for the graphics screen";
    case grFontNotFound: return "Stroked font not registered";
    case grInvalidFont: return "Invalid font";
    default: return "Graphics error " + std::to_string(code);
  }
}

void CloseGraph() {
  g.active = false;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(g.pixels);
  g.texts.clear();
}

bool GraphicsActive() { return g.active; }

int GetMaxX() { return kWidth - 1; }
int GetMaxY() { return kHeight - 1; }

// Colour, text style and justification survive; only InitGraph resets those.
void ClearDevice() {
  std::fill(g.pixels.begin(), g.pixels.end(), 0);
  g.curX = g.curY = 0;
  g.texts.clear();
}

void SetColor(int colour) { g.colour = colour & 15; }

int GetPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || g.pixels.empty()) return 0;
  return g.pixels[GridIndex(x, y, kWidth)];
}

void Line(int x1, int y1, int x2, int y2) { DrawLine(x1, y1, x2, y2, g.colour); }

void MoveTo(int x, int y) {
  g.curX = x;
  g.curY = y;
}

void LineTo(int x, int y) {
  DrawLine(g.curX, g.curY, x, y, g.colour);
  MoveTo(x, y);
}

int GetX() { return g.curX; }
int GetY() { return g.curY; }

void Circle(int cx, int cy, int radius) {
  if (radius < 0) return;
  // Wholly off the screen: nothing to plot, and far-off centres would overflow.
  const int64_t x0 = cx, y0 = cy, r = radius;
  if (x0 + r < 0 || y0 + r < 0 || x0 - r >= kWidth || y0 - r >= kHeight) return;
  // Midpoint circle; the VGA's square pixels need no aspect correction.
  int x = radius, y = 0, err = 1 - radius;
  while (x >= y) {
    const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : pts) Plot(cx + p[0], cy + p[1], g.colour);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

void SetTextStyle(int font, int direction, int size) {
  g.font = font == TriplexFont ? TriplexFont : DefaultFont;
  g.direction = direction == VertDir ? VertDir : HorizDir;
  g.size = std::clamp(size, 1, 10);
  // SetUserCharSize therefore has an effect only when called after SetTextStyle.
  g.multX = g.divX = g.multY = g.divY = 1;
}

void SetUserCharSize(int multX, int divX, int multY, int divY) {
  // One value of zero or less rejects all four and leaves the former scale in force.
  if (multX <= 0 || divX <= 0 || multY <= 0 || divY <= 0) return;
  g.multX = multX, g.divX = divX, g.multY = multY, g.divY = divY;
}

void SetTextJustify(int horiz, int vert) {
  g.horiz = std::clamp(horiz, 0, 2);
  g.vert = std::clamp(vert, 0, 2);
}

int TextWidth(const std::string& text) {
  if (!UseTriplex()) return static_cast<int>(text.size()) * 8 * Size();
  long units = 0;
  // Adds whole font units and rounds once at the end, so rounding errors do not pile up letter by
  // letter.
  for (char c : text) units += GlyphOf(c)->right - GlyphOf(c)->left;
  return static_cast<int>(std::lround(static_cast<double>(units) * StrokeScaleX()));
}

int TextHeight(const std::string&) {
  if (!UseTriplex()) return 8 * Size();
  return static_cast<int>(std::lround(CapHeightUnits() * StrokeScaleY()));
}

void OutTextXY(int x, int y, const std::string& text) {
  if (!g.active) return;
  // Recorded before drawing, so text that falls off the screen is listed too, under the font
  // really used.
  g.texts.push_back(DrawnText{text, x, y, g.colour, UseTriplex() ? TriplexFont : DefaultFont, g.direction, g.size,
                              g.horiz, g.vert, g.multX, g.divX, g.multY, g.divY});
  int length = TextWidth(text), height = TextHeight(text);
  bool vertical = g.direction == VertDir;
  int across = vertical ? length : height;  // the box along y
  int wide = vertical ? height : length;    // the box along x
  // Box corner from the anchor point. Two bitmap characters at size 2, turned and centred on (320,
  // 240), have length 32 and height 16, so the box starts at (312, 224).
  int boxX = g.horiz == LeftText ? x : g.horiz == CenterText ? x - wide / 2 : x - wide;
  int boxY = g.vert == TopText ? y : g.vert == CenterText ? y - across / 2 : y - across;
  TextFrame frame{boxX, boxY, length, vertical};
  if (UseTriplex())
    DrawStrokeText(frame, text);
  else
    DrawBitmapText(frame, text);
}

// Points into the live canvas: later drawing shows through it, and CloseGraph leaves it dangling.
const uint8_t* GraphPixels() { return g.pixels.empty() ? nullptr : g.pixels.data(); }
int GraphWidth() { return kWidth; }
int GraphHeight() { return kHeight; }
const std::vector<DrawnText>& DrawnTexts() { return g.texts; }

}  // namespace velomar
