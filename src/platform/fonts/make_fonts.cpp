// Build-time tool: turns the Hershey triplex font (.jhf) and an 8-pixel console
// font (PSF1, gzip) into the C++ tables of font_data.h.
//   make_fonts <rowmant.jhf> <font-VGA8.psf.gz> <output.cpp>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Code page 437 in Unicode, the glyphs of control bytes included.
const uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alikes for code points a console font may leave out.
const std::map<uint16_t, std::vector<uint16_t>> kLookAlikes = {
    {0x00A0, {0x0020}},         {0x00B5, {0x03BC}},         {0x03B2, {0x00DF}},         {0x00DF, {0x03B2}},
    {0x2219, {0x00B7, 0x2022}}, {0x03A9, {0x2126}},         {0x03B5, {0x2208, 0x0065}}, {0x221F, {0x2514, 0x2517}},
    {0x2302, {0x25B2, 0x005E}}, {0x25AC, {0x2584, 0x005F}}, {0x21A8, {0x2195}},         {0x2195, {0x007C}},
    {0x2194, {0x002D}},         {0x263B, {0x263A}},         {0x263A, {0x004F}},         {0x25D8, {0x2588}},
    {0x25D9, {0x2588}},         {0x25CB, {0x006F}},         {0x263C, {0x002A}},         {0x2642, {0x006F}},
    {0x2640, {0x006F}},         {0x266A, {0x266B, 0x0064}}, {0x266B, {0x266A, 0x0064}}, {0x207F, {0x006E}},
    {0x03C6, {0x0278, 0x00F8}}, {0x0393, {0x0046}},         {0x03A3, {0x2211, 0x0045}}, {0x03A6, {0x00D8, 0x004F}},
    {0x0398, {0x004F}},         {0x03C0, {0x006E}},         {0x03C3, {0x006F}},         {0x03C4, {0x0074}},
    {0x03B4, {0x0064}},         {0x03B1, {0x0061}},         {0x2320, {0x0066}},         {0x2321, {0x004A}},
    {0x203C, {0x0021}},
};

// Glyphs drawn here for code points that the console fonts lack.
const std::map<uint16_t, std::vector<uint8_t>> kOwnGlyphs = {
    {0x25BA, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // black right-pointing pointer
    {0x25C4, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // black left-pointing pointer
    {0x20A7, {0xF0, 0x88, 0x88, 0xF4, 0x8E, 0x84, 0x86, 0x00}},  // peseta
    {0x2310, {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},  // reversed not
    {0x221E, {0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00}},  // infinity
    {0x2229, {0x00, 0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // intersection
    {0x2261, {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0x00}},  // identical to
};

bool ReadGzip(const std::string& path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t buffer[8192];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

bool MakeBitmapFont(const std::string& path, uint8_t glyphs[256][8], std::ostream& log) {
  std::vector<uint8_t> psf;
  if (!ReadGzip(path, psf) || psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04) {
    log << "make_fonts: " << path << " is not a PSF1 font\n";
    return false;
  }
  const size_t mode = psf[2], height = psf[3];
  const size_t count = (mode & 1) ? 512 : 256;
  if (height != 8 || !(mode & 2) || psf.size() < 4 + count * height) {
    log << "make_fonts: " << path << " needs 8 pixel rows and a Unicode table\n";
    return false;
  }
  std::map<uint16_t, size_t> glyphOf;  // first glyph listing a code point wins
  size_t pos = 4 + count * height;
  for (size_t g = 0; g < count && pos + 1 < psf.size(); ++g) {
    bool inSequence = false;
    while (pos + 1 < psf.size()) {
      uint16_t cp = static_cast<uint16_t>(psf[pos] | (psf[pos + 1] << 8));
      pos += 2;
      if (cp == 0xFFFF) break;
      if (cp == 0xFFFE) inSequence = true;
      if (!inSequence && !glyphOf.count(cp)) glyphOf[cp] = g;
    }
  }
  for (int c = 0; c < 256; ++c) {
    for (int r = 0; r < 8; ++r) glyphs[c][r] = 0;
    if (c == 0) continue;  // byte 0 shows as a blank on the PC
    if (!glyphOf.count(kCp437[c]) && kOwnGlyphs.count(kCp437[c])) {
      const std::vector<uint8_t>& own = kOwnGlyphs.at(kCp437[c]);
      for (size_t r = 0; r < 8; ++r) glyphs[c][r] = own[r];
      continue;
    }
    std::vector<uint16_t> tries{kCp437[c]};
    auto alike = kLookAlikes.find(kCp437[c]);
    if (alike != kLookAlikes.end()) tries.insert(tries.end(), alike->second.begin(), alike->second.end());
    tries.push_back('?');
    for (uint16_t cp : tries) {
      auto it = glyphOf.find(cp);
      if (it == glyphOf.end()) continue;
      if (cp != kCp437[c]) log << "make_fonts: CP437 " << c << " drawn as U+" << std::hex << cp << std::dec << "\n";
      for (size_t r = 0; r < 8; ++r) glyphs[c][r] = psf[4 + it->second * height + r];
      break;
    }
  }
  return true;
}

struct Glyph {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> points;  // (-128, -128): pen up
};

bool MakeStrokeFont(const std::string& path, std::vector<Glyph>& glyphs, std::ostream& log) {
  std::ifstream in(path);
  if (!in) {
    log << "make_fonts: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  while (glyphs.size() < 96 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 10) continue;
    int pairs = std::stoi(line.substr(5, 3));
    std::string data = line.substr(8);
    // Long glyphs may be wrapped onto further lines.
    while (static_cast<int>(data.size()) < pairs * 2 && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      data += line;
    }
    if (static_cast<int>(data.size()) < pairs * 2) {
      log << "make_fonts: glyph " << glyphs.size() << " is cut short in " << path << "\n";
      return false;
    }
    Glyph g;
    g.left = data[0] - 'R';
    g.right = data[1] - 'R';
    for (int i = 1; i < pairs; ++i) {
      const size_t at = static_cast<size_t>(2 * i);
      char cx = data[at], cy = data[at + 1];
      if (cx == ' ' && cy == 'R')
        g.points.emplace_back(-128, -128);
      else
        g.points.emplace_back(cx - 'R', cy - 'R');
    }
    // A glyph whose bearings leave it no width (the triplex J) gets bearings
    // from its strokes, two units clear on either side like its neighbours.
    if (g.right <= g.left && !g.points.empty()) {
      int minX = 127, maxX = -127;
      for (auto [x, y] : g.points) {
        if (x == -128) continue;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
      log << "make_fonts: glyph " << glyphs.size() << " given the bearings " << minX - 2 << ", " << maxX + 2 << "\n";
      g.left = minX - 2;
      g.right = maxX + 2;
    }
    glyphs.push_back(std::move(g));
  }
  if (glyphs.size() != 96) {
    log << "make_fonts: " << path << " holds " << glyphs.size() << " glyphs, not 96\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_fonts <triplex.jhf> <vga8.psf.gz> <output.cpp>\n";
    return 2;
  }
  uint8_t bitmap[256][8];
  std::vector<Glyph> stroke;
  if (!MakeBitmapFont(argv[2], bitmap, std::cerr) || !MakeStrokeFont(argv[1], stroke, std::cerr)) return 1;

  // Capital height from the letter H.
  const Glyph& h = stroke['H' - 32];
  int capTop = 0, baseline = 0;
  bool first = true;
  for (auto [x, y] : h.points) {
    if (x == -128) continue;
    if (first || y < capTop) capTop = y;
    if (first || y > baseline) baseline = y;
    first = false;
  }

  std::ostringstream out;
  out << "// Generated by make_fonts from " << argv[1] << " and " << argv[2] << ". Do not edit.\n"
      << "#include \"platform/fonts/font_data.h\"\n\nnamespace velomar::fonts {\n\n"
      << "const uint8_t kBitmap8x8[256][8] = {\n";
  for (int c = 0; c < 256; ++c) {
    out << "  {";
    for (int r = 0; r < 8; ++r) out << (r ? ", " : "") << static_cast<int>(bitmap[c][r]);
    out << "},\n";
  }
  out << "};\n\nconst StrokePoint kTriplexPoints[] = {\n";
  int index = 0;
  std::vector<std::pair<int, int>> ranges;
  for (const Glyph& g : stroke) {
    ranges.emplace_back(index, static_cast<int>(g.points.size()));
    out << " ";
    for (auto [x, y] : g.points) out << " {" << x << ", " << y << "},";
    out << "\n";
    index += static_cast<int>(g.points.size());
  }
  if (index == 0) out << "  {0, 0},\n";
  out << "};\nconst int kTriplexPointCount = " << index << ";\n\n"
      << "const StrokeGlyph kTriplexGlyphs[96] = {\n";
  for (size_t i = 0; i < stroke.size(); ++i)
    out << "  {" << stroke[i].left << ", " << stroke[i].right << ", " << ranges[i].first << ", " << ranges[i].second
        << "},\n";
  out << "};\n\nconst int kTriplexCapTop = " << capTop << ";\nconst int kTriplexBaseline = " << baseline
      << ";\n\n}  // namespace velomar::fonts\n";

  std::ofstream file(argv[3], std::ios::binary);
  file << out.str();
  file.close();
  if (!file) {
    std::cerr << "make_fonts: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
