#include "exchange/texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "base/program_exit.h"
#include "exchange/utf8.h"
#include "platform/cp437.h"

namespace velomar {

namespace {

struct Utf8Glyph {
  char bytes[3];
  uint8_t size;
};

// The UTF-8 of every byte's glyph, made once from the program's table.
const std::array<Utf8Glyph, 256>& Utf8Glyphs() {
  static const std::array<Utf8Glyph, 256> glyphs = [] {
    std::array<Utf8Glyph, 256> g{};
    for (int b = 0; b < 256; ++b) {
      const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
      Utf8Glyph& u = g[static_cast<size_t>(b)];
      if (c < 0x80) {
        u = {{static_cast<char>(c)}, 1};
      } else if (c < 0x800) {
        u = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
      } else {  // the table has nothing beyond the basic plane
        u = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))},
             3};
      }
    }
    return g;
  }();
  return glyphs;
}

struct GlyphByte {
  char32_t glyph;
  uint8_t byte;
  bool operator<(const GlyphByte& o) const { return glyph < o.glyph; }
};

// The exact inverse of the glyph table, sorted for searching.
const std::array<GlyphByte, 256>& GlyphsSorted() {
  static const std::array<GlyphByte, 256> sorted = [] {
    std::array<GlyphByte, 256> s{};
    for (int b = 0; b < 256; ++b)
      s[static_cast<size_t>(b)] = {Cp437ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    std::sort(s.begin(), s.end());
    return s;
  }();
  return sorted;
}

int GlyphToByte(char32_t c) {
  const auto& s = GlyphsSorted();
  const auto it = std::lower_bound(s.begin(), s.end(), GlyphByte{c, 0});
  if (it != s.end() && it->glyph == c) return it->byte;
  // Look-alikes a keyboard gives (Greek beta for the sharp s) count as on the
  // keyboard; the glyphs of control bytes were found above.
  return UnicodeToCp437(c);
}

}  // namespace

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  const auto& glyphs = Utf8Glyphs();
  for (const char ch : cp437) {
    const Utf8Glyph& g = glyphs[static_cast<uint8_t>(ch)];
    out.append(g.bytes, g.size);
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  AppendCp437AsUtf8(cp437, out);
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const long c = DecodeUtf8(utf8, i);
    if (c < 0) return std::nullopt;
    const int b = GlyphToByte(static_cast<char32_t>(c));
    if (b < 0) return std::nullopt;
    out.push_back(static_cast<char>(b));
  }
  return out;
}

namespace {

// The distance with as few decimals as `readBack` takes back to the same Real6.
template <class ReadBack>
std::string FewestDecimals(const Real6& miles, double value, ReadBack readBack) {
  char text[400];
  // Few decimals first: a distance typed as 12.3 is stored as the Real6
  // nearest to 12.3, and "12.3" is what reads back to it.
  // The smallest Real6, 2.9e-39, needs 51 decimals for its 12 digits.
  for (int decimals = 0; decimals <= 60; ++decimals) {
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    double back = 0;
    std::from_chars(text, end, back);
    if (readBack(back) == miles) return std::string(text, end);
  }
  // Not reached for a Real6; the shortest text of the double is exact.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace

std::string MilesText(const Real6& miles) {
  return FewestDecimals(miles, Real6ToDouble(miles), [](double back) { return DoubleToReal6(back); });
}

std::string DistanceText(const Real6& miles, DistanceUnit unit) {
  if (unit == DistanceUnit::Miles) return MilesText(miles);
  return FewestDecimals(miles, KmFromMiles(Real6ToDouble(miles)), [](double back) {
    // Kilometres of the largest Real6s can read back as miles beyond the range.
    try {
      return DoubleToReal6(MilesFromKm(back));
    } catch (const RunTimeError&) {
      return Real6{};
    }
  });
}

}  // namespace velomar
