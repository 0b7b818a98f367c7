#include "platform/chart_display.h"

#include <chafa.h>

#include <cstdlib>
#include <memory>
#include <string_view>

const PaletteColour kPcPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

struct ChafaDeleter {
  void operator()(ChafaTermInfo* p) const { chafa_term_info_unref(p); }
  void operator()(ChafaCanvasConfig* p) const { chafa_canvas_config_unref(p); }
  void operator()(ChafaCanvas* p) const { chafa_canvas_unref(p); }
  void operator()(ChafaSymbolMap* p) const { chafa_symbol_map_unref(p); }
  void operator()(GString* p) const { g_string_free(p, TRUE); }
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
  ChafaTermDb* db = chafa_term_db_get_default();
  return ChafaPtr<ChafaTermInfo>(chafa_term_db_detect(db, envp.data()));
}

// The database leaves out sequences for generic names such as TERM=xterm; the
// fallback entry has them, and we only print what ChooseChartOutput allowed.
ChafaPtr<ChafaTermInfo> PrintingTermInfo(const TerminalFacts& facts) {
  ChafaPtr<ChafaTermInfo> info = DetectTermInfo(facts);
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaPtr<ChafaTermInfo> fallback(chafa_term_db_get_fallback_info(db));
  chafa_term_info_supplement(info.get(), fallback.get());
  return info;
}

// RGBA pixels of the canvas, one opaque colour per palette index.
std::vector<uint8_t> ToRgba(const uint8_t* pixels, int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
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

bool SaneSize(int width, int height, int cols, int rows) {
  return width > 0 && height > 0 && cols > 0 && rows > 0 && width <= 16384 && height <= 16384 &&
         cols <= 4096 && rows <= 4096;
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
  bool kittyByName = facts.kittyWindow || facts.term.find("kitty") != std::string::npos;
  ChafaPtr<ChafaTermInfo> info = DetectTermInfo(facts);
  if (kittyByName || chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return ChartOutput::Kitty;
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS) ||
      DeviceAttributesHaveSixel(facts.deviceAttributes))
    return ChartOutput::Sixel;
  return ChartOutput::Symbols;
}

std::string ChartToGraphicsSequence(const uint8_t* pixels, int width, int height, ChartOutput output,
                                    int cols, int rows, int pixelWidth, int pixelHeight) {
  if (output == ChartOutput::Symbols || pixels == nullptr || !SaneSize(width, height, cols, rows))
    return {};
  int cellWidth = pixelWidth / cols, cellHeight = pixelHeight / rows;
  if (cellWidth <= 0 || cellHeight <= 0) return {};

  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_pixel_mode(
      config.get(), output == ChartOutput::Kitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
  chafa_canvas_config_set_geometry(config.get(), cols, rows);
  chafa_canvas_config_set_cell_geometry(config.get(), cellWidth, cellHeight);
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  // The chart has five flat colours: dithering would only add noise.
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  if (!canvas) return {};
  std::vector<uint8_t> rgba = ToRgba(pixels, width, height);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height,
                               width * 4);
  TerminalFacts facts;  // generic: the sequences are the same for every terminal that takes them
  ChafaPtr<ChafaTermInfo> info = PrintingTermInfo(facts);
  ChafaPtr<GString> printed(chafa_canvas_print(canvas.get(), info.get()));
  if (!printed) return {};
  return std::string(printed->str, printed->len);
}

std::vector<SymbolCell> ChartToSymbols(const uint8_t* pixels, int width, int height, int cols, int rows,
                                       bool unicode) {
  if (pixels == nullptr || !SaneSize(width, height, cols, rows)) return {};
  ChafaPtr<ChafaSymbolMap> symbols(chafa_symbol_map_new());
  if (unicode) {
    // Block elements and box drawing are in every terminal font; the newer
    // legacy-computing symbols are not.
    chafa_symbol_map_add_by_tags(
        symbols.get(), static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                    CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                                    CHAFA_SYMBOL_TAG_DIAGONAL | CHAFA_SYMBOL_TAG_HALF |
                                                    CHAFA_SYMBOL_TAG_QUAD));
    chafa_symbol_map_remove_by_tags(symbols.get(), CHAFA_SYMBOL_TAG_BAD);
  } else {
    chafa_symbol_map_add_by_tags(symbols.get(), CHAFA_SYMBOL_TAG_ASCII);
  }

  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_pixel_mode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_geometry(config.get(), cols, rows);
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  // The median keeps the chart's exact colours instead of blends, so each cell
  // maps back onto the palette.
  chafa_canvas_config_set_color_extractor(config.get(), CHAFA_COLOR_EXTRACTOR_MEDIAN);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  chafa_canvas_config_set_work_factor(config.get(), 1.0f);
  chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
  ChafaPtr<ChafaCanvas> canvas(chafa_canvas_new(config.get()));
  if (!canvas) return {};
  std::vector<uint8_t> rgba = ToRgba(pixels, width, height);
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width, height,
                               width * 4);

  std::vector<SymbolCell> cells(static_cast<size_t>(cols) * rows);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      SymbolCell& cell = cells[static_cast<size_t>(y) * cols + x];
      gunichar ch = chafa_canvas_get_char_at(canvas.get(), x, y);
      gint fg = 0, bg = 0;
      chafa_canvas_get_colors_at(canvas.get(), x, y, &fg, &bg);
      cell.fg = fg < 0 ? 0 : NearestPcColour(static_cast<uint32_t>(fg));
      cell.bg = bg < 0 ? 0 : NearestPcColour(static_cast<uint32_t>(bg));
      if (ch == 0 || (!unicode && ch >= 0x80)) ch = ' ';
      // Where both colours fall on the same palette entry the symbol shows nothing:
      // a blank keeps the output short.
      if (cell.fg == cell.bg) ch = ' ';
      AppendUtf8(cell.utf8, ch);
      const PaletteColour& f = kPcPalette[cell.fg];
      const PaletteColour& b = kPcPalette[cell.bg];
      cell.fgR = f.r, cell.fgG = f.g, cell.fgB = f.b;
      cell.bgR = b.r, cell.bgG = b.g, cell.bgB = b.b;
    }
  }
  return cells;
}
