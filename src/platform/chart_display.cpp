#include "platform/chart_display.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "base/grid.h"
#include "base/program_exit.h"
#include "platform/shared_library.h"

namespace velomar {

const PaletteColour kPcPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

constexpr const char* kChafaLibrary = "libchafa.so.0";

// The calls made of chafa (and of GLib, which comes with it), typed by their
// own declarations.
struct ChafaCalls {
  decltype(&chafa_canvas_config_new) canvas_config_new;
  decltype(&chafa_canvas_config_set_canvas_mode) canvas_config_set_canvas_mode;
  decltype(&chafa_canvas_config_set_cell_geometry) canvas_config_set_cell_geometry;
  decltype(&chafa_canvas_config_set_color_extractor) canvas_config_set_color_extractor;
  decltype(&chafa_canvas_config_set_dither_mode) canvas_config_set_dither_mode;
  decltype(&chafa_canvas_config_set_geometry) canvas_config_set_geometry;
  decltype(&chafa_canvas_config_set_pixel_mode) canvas_config_set_pixel_mode;
  decltype(&chafa_canvas_config_set_preprocessing_enabled) canvas_config_set_preprocessing_enabled;
  decltype(&chafa_canvas_config_set_symbol_map) canvas_config_set_symbol_map;
  decltype(&chafa_canvas_config_set_work_factor) canvas_config_set_work_factor;
  decltype(&chafa_canvas_config_unref) canvas_config_unref;
  decltype(&chafa_canvas_draw_all_pixels) canvas_draw_all_pixels;
  decltype(&chafa_canvas_get_char_at) canvas_get_char_at;
  decltype(&chafa_canvas_get_colors_at) canvas_get_colors_at;
  decltype(&chafa_canvas_new) canvas_new;
  decltype(&chafa_canvas_print) canvas_print;
  decltype(&chafa_canvas_unref) canvas_unref;
  decltype(&chafa_symbol_map_add_by_tags) symbol_map_add_by_tags;
  decltype(&chafa_symbol_map_new) symbol_map_new;
  decltype(&chafa_symbol_map_unref) symbol_map_unref;
  decltype(&chafa_term_db_detect) term_db_detect;
  decltype(&chafa_term_db_get_default) term_db_get_default;
  decltype(&chafa_term_db_get_fallback_info) term_db_get_fallback_info;
  decltype(&chafa_term_info_get_seq) term_info_get_seq;
  decltype(&chafa_term_info_have_seq) term_info_have_seq;
  decltype(&chafa_term_info_supplement) term_info_supplement;
  decltype(&chafa_term_info_unref) term_info_unref;
  decltype(&g_string_free) string_free;
};

bool LoadChafa(ChafaCalls& c, std::string& why) {
  void* lib = OpenSharedLibrary(kChafaLibrary, why);
  return lib != nullptr && FindSymbol(lib, "chafa_canvas_config_new", c.canvas_config_new, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_canvas_mode", c.canvas_config_set_canvas_mode, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_cell_geometry", c.canvas_config_set_cell_geometry, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_color_extractor", c.canvas_config_set_color_extractor, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_dither_mode", c.canvas_config_set_dither_mode, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_geometry", c.canvas_config_set_geometry, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_pixel_mode", c.canvas_config_set_pixel_mode, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_preprocessing_enabled", c.canvas_config_set_preprocessing_enabled,
                    why) &&
         FindSymbol(lib, "chafa_canvas_config_set_symbol_map", c.canvas_config_set_symbol_map, why) &&
         FindSymbol(lib, "chafa_canvas_config_set_work_factor", c.canvas_config_set_work_factor, why) &&
         FindSymbol(lib, "chafa_canvas_config_unref", c.canvas_config_unref, why) &&
         FindSymbol(lib, "chafa_canvas_draw_all_pixels", c.canvas_draw_all_pixels, why) &&
         FindSymbol(lib, "chafa_canvas_get_char_at", c.canvas_get_char_at, why) &&
         FindSymbol(lib, "chafa_canvas_get_colors_at", c.canvas_get_colors_at, why) &&
         FindSymbol(lib, "chafa_canvas_new", c.canvas_new, why) &&
         FindSymbol(lib, "chafa_canvas_print", c.canvas_print, why) &&
         FindSymbol(lib, "chafa_canvas_unref", c.canvas_unref, why) &&
         FindSymbol(lib, "chafa_symbol_map_add_by_tags", c.symbol_map_add_by_tags, why) &&
         FindSymbol(lib, "chafa_symbol_map_new", c.symbol_map_new, why) &&
         FindSymbol(lib, "chafa_symbol_map_unref", c.symbol_map_unref, why) &&
         FindSymbol(lib, "chafa_term_db_detect", c.term_db_detect, why) &&
         FindSymbol(lib, "chafa_term_db_get_default", c.term_db_get_default, why) &&
         FindSymbol(lib, "chafa_term_db_get_fallback_info", c.term_db_get_fallback_info, why) &&
         FindSymbol(lib, "chafa_term_info_get_seq", c.term_info_get_seq, why) &&
         FindSymbol(lib, "chafa_term_info_have_seq", c.term_info_have_seq, why) &&
         FindSymbol(lib, "chafa_term_info_supplement", c.term_info_supplement, why) &&
         FindSymbol(lib, "chafa_term_info_unref", c.term_info_unref, why) &&
         FindSymbol(lib, "g_string_free", c.string_free, why);
}

// Opened at the first chart that needs it (kitty's pictures do not). Where it
// cannot be, the chart ends in the run-time error, naming the library.
const ChafaCalls& Chafa() {
  static ChafaCalls calls;
  static bool loaded = false;
  if (!loaded) {
    std::string why;
    if (!LoadChafa(calls, why))
      throw RunTimeError("showing a chart with", kChafaLibrary, "the chart library cannot be loaded: " + why);
    loaded = true;
  }
  return calls;
}

struct ChafaDeleter {
  void operator()(ChafaTermInfo* p) const { Chafa().term_info_unref(p); }
  void operator()(ChafaCanvasConfig* p) const { Chafa().canvas_config_unref(p); }
  void operator()(ChafaCanvas* p) const { Chafa().canvas_unref(p); }
  void operator()(ChafaSymbolMap* p) const { Chafa().symbol_map_unref(p); }
  void operator()(GString* p) const { Chafa().string_free(p, TRUE); }
};
template <class T>
using ChafaPtr = std::unique_ptr<T, ChafaDeleter>;

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// chafa's terminal database, asked with exactly the facts we hold, so the answer
// does not depend on the process environment.
ChafaPtr<ChafaTermInfo> DetectTermInfo(const TerminalFacts& facts) {
  std::vector<std::string> vars;
  if (!facts.term.empty()) vars.push_back("TERM=" + facts.term);
  if (!facts.termProgram.empty()) vars.push_back("TERM_PROGRAM=" + facts.termProgram);
  if (!facts.vteVersion.empty()) vars.push_back("VTE_VERSION=" + facts.vteVersion);
  if (facts.kittyWindow) vars.push_back("KITTY_WINDOW_ID=1");
  std::vector<gchar*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  ChafaTermDb* db = Chafa().term_db_get_default();
  return ChafaPtr<ChafaTermInfo>(Chafa().term_db_detect(db, envp.data()));
}

// The database leaves out sequences for generic names such as TERM=xterm; the
// fallback entry has them, and we only print what ChooseChartOutput allowed.
ChafaPtr<ChafaTermInfo> PrintingTermInfo(const TerminalFacts& facts) {
  ChafaPtr<ChafaTermInfo> info = DetectTermInfo(facts);
  ChafaTermDb* db = Chafa().term_db_get_default();
  ChafaPtr<ChafaTermInfo> fallback(Chafa().term_db_get_fallback_info(db));
  Chafa().term_info_supplement(info.get(), fallback.get());
  return info;
}

// RGBA pixels of the canvas, one opaque colour per palette index.
std::vector<uint8_t> ToRgba(const uint8_t* pixels, int width, int height) {
  std::vector<uint8_t> rgba(GridSize(width, height) * 4);
  for (size_t i = 0, n = GridSize(width, height); i < n; ++i) {
    const PaletteColour& c = kPcPalette[pixels[i] & 15];
    rgba[i * 4 + 0] = c.r;
    rgba[i * 4 + 1] = c.g;
    rgba[i * 4 + 2] = c.b;
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

uint8_t NearestPcColour(uint32_t rgb) {
  int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = r - kPcPalette[i].r, dg = g - kPcPalette[i].g, db = b - kPcPalette[i].b;
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Scales a picture, nearest pixel when enlarging. Where several colours meet in
// one pixel of a smaller picture, the one that matters most wins: the curve and
// the texts over the circles, the title, and the grid, all over the black
// background. Averaging would fade the charts' one-pixel lines into it.
constexpr uint8_t kRank[16] = {0, 1, 3, 4, 13, 5, 6, 15, 2, 7, 14, 8, 9, 10, 11, 12};

std::vector<uint8_t> ScaleKeepingLines(const uint8_t* pixels, int width, int height, int newWidth, int newHeight) {
  std::vector<uint8_t> out(GridSize(newWidth, newHeight));
  for (int ty = 0; ty < newHeight; ++ty) {
    const int y1 = static_cast<int>(int64_t(ty) * height / newHeight);
    const int y2 = std::max(y1 + 1, static_cast<int>(int64_t(ty + 1) * height / newHeight));
    for (int tx = 0; tx < newWidth; ++tx) {
      const int x1 = static_cast<int>(int64_t(tx) * width / newWidth);
      const int x2 = std::max(x1 + 1, static_cast<int>(int64_t(tx + 1) * width / newWidth));
      uint8_t best = 0;
      for (int y = y1; y < y2 && y < height; ++y)
        for (int x = x1; x < x2 && x < width; ++x) {
          const uint8_t c = pixels[GridIndex(x, y, width)] & 15;
          if (kRank[c] > kRank[best]) best = c;
        }
      out[GridIndex(tx, ty, newWidth)] = best;
    }
  }
  return out;
}

// The block elements by the quarters they fill: bit 0 top left, 1 top right,
// 2 bottom left, 3 bottom right.
constexpr char32_t kQuarterSymbols[16] = {U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                          U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                          U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// A symbol with its colours swapped, so that the foreground is the colour that
// matters (the one a terminal without colours would still show).
bool InvertQuarterSymbol(char32_t& ch) {
  for (int bits = 0; bits < 16; ++bits) {
    if (kQuarterSymbols[bits] == ch) {
      ch = kQuarterSymbols[15 - bits];
      return true;
    }
  }
  return false;
}

bool SaneSize(int width, int height, int cols, int rows) {
  return width > 0 && height > 0 && cols > 0 && rows > 0 && width <= 16384 && height <= 16384 && cols <= 4096 &&
         rows <= 4096;
}

// A canvas of cols x rows symbols that keeps the chart's own colours.
ChafaPtr<ChafaCanvas> NewSymbolCanvas(int cols, int rows, bool unicode) {
  ChafaPtr<ChafaSymbolMap> symbols(Chafa().symbol_map_new());
  if (unicode) {
    // Halves and quarters of a cell, from the block elements every terminal
    // font has (the newer sextants are often missing).
    Chafa().symbol_map_add_by_tags(symbols.get(),
                                   static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                                CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD));
  } else {
    Chafa().symbol_map_add_by_tags(symbols.get(), CHAFA_SYMBOL_TAG_ASCII);
  }

  ChafaPtr<ChafaCanvasConfig> config(Chafa().canvas_config_new());
  Chafa().canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
  Chafa().canvas_config_set_geometry(config.get(), cols, rows);
  Chafa().canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  // The median keeps the chart's exact colours instead of blends, so each cell
  // maps back onto the palette.
  Chafa().canvas_config_set_color_extractor(config.get(), CHAFA_COLOR_EXTRACTOR_MEDIAN);
  Chafa().canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  Chafa().canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  Chafa().canvas_config_set_work_factor(config.get(), 1.0f);
  Chafa().canvas_config_set_symbol_map(config.get(), symbols.get());
  return ChafaPtr<ChafaCanvas>(Chafa().canvas_new(config.get()));
}

// The chart shrunk to a quarter of a cell per pixel, each quarter then filled
// in to chafa's pixels per symbol: a one-pixel line anywhere in a cell keeps a
// quarter cell of its colour, where the best symbol of the plain picture would
// often be a blank.
std::vector<uint8_t> QuarterCellPicture(const uint8_t* pixels, int width, int height, int cols, int rows) {
  const int quarterCols = cols * 2, quarterRows = rows * 2;
  std::vector<uint8_t> quarters = ScaleKeepingLines(pixels, width, height, quarterCols, quarterRows);
  const int bigWidth = cols * CHAFA_SYMBOL_WIDTH_PIXELS, bigHeight = rows * CHAFA_SYMBOL_HEIGHT_PIXELS;
  std::vector<uint8_t> big(GridSize(bigWidth, bigHeight));
  for (int y = 0; y < bigHeight; ++y)
    for (int x = 0; x < bigWidth; ++x)
      big[GridIndex(x, y, bigWidth)] =
          quarters[GridIndex(x * quarterCols / bigWidth, y * quarterRows / bigHeight, quarterCols)];
  return big;
}

}  // namespace

TerminalFacts TerminalFactsFromEnvironment() {
  TerminalFacts facts;
  facts.term = EnvText("TERM");
  facts.termProgram = EnvText("TERM_PROGRAM");
  facts.vteVersion = EnvText("VTE_VERSION");
  facts.inTmux = std::getenv("TMUX") != nullptr;
  facts.kittyWindow = std::getenv("KITTY_WINDOW_ID") != nullptr;
  return facts;
}

bool DeviceAttributesHaveSixel(const std::string& answer) {
  // CSI ? p1 ; p2 ; ... c
  size_t start = answer.find("[?");
  if (start == std::string::npos) return false;
  size_t end = answer.find('c', start);
  if (end == std::string::npos) return false;
  std::string_view params(answer.data() + start + 2, end - start - 2);
  while (!params.empty()) {
    size_t semi = params.find(';');
    std::string_view p = params.substr(0, semi);
    if (p == "4") return true;
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return false;
}

ChartOutput ChooseChartOutput(const TerminalFacts& facts) {
  if (facts.inTmux) return ChartOutput::Symbols;
  if (facts.pixelWidth <= 0 || facts.pixelHeight <= 0) return ChartOutput::Symbols;
  // Kitty by its name needs no database (nor chafa, which kitty's pictures do without).
  if (facts.kittyWindow || facts.term.find("kitty") != std::string::npos) return ChartOutput::Kitty;
  ChafaPtr<ChafaTermInfo> info = DetectTermInfo(facts);
  if (Chafa().term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) return ChartOutput::Kitty;
  if (Chafa().term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS) ||
      DeviceAttributesHaveSixel(facts.deviceAttributes))
    return ChartOutput::Sixel;
  return ChartOutput::Symbols;
}

namespace {

std::string Base64(const uint8_t* data, size_t size) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    uint32_t v = uint32_t(data[i]) << 16;
    if (i + 1 < size) v |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < size) v |= data[i + 2];
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < size ? kDigits[v & 63] : '=';
  }
  return out;
}

// The kitty graphics protocol takes the chart at its own size, compressed, and
// scales it onto the cells itself: a few kilobytes where chafa's uncompressed
// RGBA at the window's size would be megabytes. Kitty fills the cells whatever
// the picture's shape, so the chart goes in with black margins that give it the
// shape of the area (pixelWidth x pixelHeight, when known).
std::string KittySequence(const uint8_t* chart, int chartWidth, int chartHeight, int cols, int rows, int pixelWidth,
                          int pixelHeight) {
  int width = chartWidth, height = chartHeight;
  if (pixelWidth > 0 && pixelHeight > 0) {
    if (int64_t(pixelWidth) * chartHeight > int64_t(pixelHeight) * chartWidth)
      width = static_cast<int>((int64_t(chartHeight) * pixelWidth + pixelHeight / 2) / pixelHeight);
    else
      height = static_cast<int>((int64_t(chartWidth) * pixelHeight + pixelWidth / 2) / pixelWidth);
    if (!SaneSize(width, height, cols, rows)) width = chartWidth, height = chartHeight;
  }
  const std::vector<uint8_t> framed = ChartInArea(chart, chartWidth, chartHeight, width, height);
  const uint8_t* pixels = framed.data();
  std::vector<uint8_t> rgb(GridSize(width, height) * 3);
  for (size_t i = 0, n = GridSize(width, height); i < n; ++i) {
    const PaletteColour& c = kPcPalette[pixels[i] & 15];
    rgb[i * 3] = c.r, rgb[i * 3 + 1] = c.g, rgb[i * 3 + 2] = c.b;
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 6) != Z_OK) return {};
  const std::string data = Base64(packed.data(), packedSize);
  // At most 4096 bytes of data per escape sequence.
  constexpr size_t kChunk = 4096;
  std::string out;
  for (size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    const bool more = at + kChunk < data.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,o=z,q=2,s=" + std::to_string(width) + ",v=" + std::to_string(height) +
             ",c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, kChunk);
    out += "\x1b\\";
    if (data.empty()) break;
  }
  return out;
}

}  // namespace

ChartPlacement FitChart(int width, int height, int areaWidth, int areaHeight) {
  ChartPlacement p;
  if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return p;
  if (int64_t(areaWidth) * height <= int64_t(areaHeight) * width) {
    p.width = areaWidth;
    p.height = static_cast<int>(std::max<int64_t>(1, (int64_t(areaWidth) * height + width / 2) / width));
  } else {
    p.height = areaHeight;
    p.width = static_cast<int>(std::max<int64_t>(1, (int64_t(areaHeight) * width + height / 2) / height));
  }
  p.width = std::min(p.width, areaWidth);
  p.height = std::min(p.height, areaHeight);
  p.x = (areaWidth - p.width) / 2;
  p.y = (areaHeight - p.height) / 2;
  return p;
}

std::vector<uint8_t> ChartInArea(const uint8_t* pixels, int width, int height, int areaWidth, int areaHeight) {
  const ChartPlacement p = FitChart(width, height, areaWidth, areaHeight);
  if (p.width == 0) return {};
  std::vector<uint8_t> area(GridSize(areaWidth, areaHeight), 0);
  const std::vector<uint8_t> scaled = p.width == width && p.height == height
                                          ? std::vector<uint8_t>(pixels, pixels + GridSize(width, height))
                                          : ScaleKeepingLines(pixels, width, height, p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    std::copy_n(scaled.data() + GridIndex(0, y, p.width), p.width, area.data() + GridIndex(p.x, p.y + y, areaWidth));
  return area;
}

std::string ChartToGraphicsSequence(const uint8_t* pixels, int width, int height, ChartOutput output, int cols,
                                    int rows, int pixelWidth, int pixelHeight) {
  if (output == ChartOutput::Symbols || pixels == nullptr || !SaneSize(width, height, cols, rows)) return {};
  if (output == ChartOutput::Kitty) return KittySequence(pixels, width, height, cols, rows, pixelWidth, pixelHeight);
  int cellWidth = pixelWidth / cols, cellHeight = pixelHeight / rows;
  if (cellWidth <= 0 || cellHeight <= 0 || cellWidth > 256 || cellHeight > 256) return {};

  ChafaPtr<ChafaCanvasConfig> config(Chafa().canvas_config_new());
  Chafa().canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SIXELS);
  Chafa().canvas_config_set_geometry(config.get(), cols, rows);
  Chafa().canvas_config_set_cell_geometry(config.get(), cellWidth, cellHeight);
  Chafa().canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  // The chart has five flat colours: dithering and contrast stretching would
  // only add noise.
  Chafa().canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  Chafa().canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  ChafaPtr<ChafaCanvas> canvas(Chafa().canvas_new(config.get()));
  if (!canvas) return {};
  // Scaled here, pixel for pixel, so the thin lines keep their colour instead
  // of fading into the background as an averaging scaler would leave them.
  // chafa makes sixel images whole bands of six pixel rows.
  const int imageWidth = cols * cellWidth, imageHeight = rows * cellHeight / 6 * 6;
  std::vector<uint8_t> scaled = ChartInArea(pixels, width, height, imageWidth, imageHeight);
  std::vector<uint8_t> rgba = ToRgba(scaled.data(), imageWidth, imageHeight);
  Chafa().canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), imageWidth, imageHeight,
                                 imageWidth * 4);
  TerminalFacts facts;  // generic: the sequences are the same for every terminal that takes them
  ChafaPtr<ChafaTermInfo> info = PrintingTermInfo(facts);
  ChafaPtr<GString> printed(Chafa().canvas_print(canvas.get(), info.get()));
  if (!printed) return {};
  // Sixel display mode puts the image at the top left of the screen and leaves
  // the cursor alone: a chart as tall as the window would otherwise scroll it.
  const char* noScrolling = Chafa().term_info_get_seq(info.get(), CHAFA_TERM_SEQ_DISABLE_SIXEL_SCROLLING);
  const char* scrolling = Chafa().term_info_get_seq(info.get(), CHAFA_TERM_SEQ_ENABLE_SIXEL_SCROLLING);
  // xterm clips sixels to the scrolling margins, which another program may have
  // left anywhere: the whole screen again (this also puts the cursor home).
  std::string out = "\x1b[r";
  if (noScrolling != nullptr && scrolling != nullptr) out += noScrolling;
  out.append(printed->str, printed->len);
  if (noScrolling != nullptr && scrolling != nullptr) out += scrolling;
  return out;
}

SymbolCell ChartSymbolCell(char32_t ch, int fgRgb, int bgRgb, bool unicode) {
  SymbolCell cell;
  cell.fg = fgRgb < 0 ? 0 : NearestPcColour(static_cast<uint32_t>(fgRgb));
  cell.bg = bgRgb < 0 ? 0 : NearestPcColour(static_cast<uint32_t>(bgRgb));
  if (ch == 0 || (!unicode && ch >= 0x80)) ch = ' ';
  if (unicode && kRank[cell.bg] > kRank[cell.fg]) {
    char32_t inverted = ch;
    if (InvertQuarterSymbol(inverted)) {
      ch = inverted;
      std::swap(cell.fg, cell.bg);
    }
  }
  // Where both colours fall on the same palette entry the symbol shows nothing:
  // a blank keeps the output short.
  if (cell.fg == cell.bg) ch = ' ';
  AppendUtf8(cell.utf8, ch);
  const PaletteColour& f = kPcPalette[cell.fg];
  const PaletteColour& b = kPcPalette[cell.bg];
  cell.fgR = f.r, cell.fgG = f.g, cell.fgB = f.b;
  cell.bgR = b.r, cell.bgG = b.g, cell.bgB = b.b;
  return cell;
}

std::vector<SymbolCell> ChartToSymbols(const uint8_t* pixels, int width, int height, int cols, int rows, bool unicode) {
  if (pixels == nullptr || !SaneSize(width, height, cols, rows)) return {};
  ChafaPtr<ChafaCanvas> canvas = NewSymbolCanvas(cols, rows, unicode);
  if (!canvas) return {};
  const int bigWidth = cols * CHAFA_SYMBOL_WIDTH_PIXELS, bigHeight = rows * CHAFA_SYMBOL_HEIGHT_PIXELS;
  std::vector<uint8_t> big = QuarterCellPicture(pixels, width, height, cols, rows);
  std::vector<uint8_t> rgba = ToRgba(big.data(), bigWidth, bigHeight);
  Chafa().canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), bigWidth, bigHeight,
                                 bigWidth * 4);

  std::vector<SymbolCell> cells(GridSize(cols, rows));
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      gint fg = 0, bg = 0;
      Chafa().canvas_get_colors_at(canvas.get(), x, y, &fg, &bg);
      cells[GridIndex(x, y, cols)] = ChartSymbolCell(Chafa().canvas_get_char_at(canvas.get(), x, y), fg, bg, unicode);
    }
  }
  return cells;
}

}  // namespace velomar
