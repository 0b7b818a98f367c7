// Reading UTF-8 one character at a time, strictly (RFC 3629).
#pragma once
#include <cstdint>
#include <string_view>

namespace velomar {

// The character at text[i], advancing i past it; -1 for a malformed, overlong,
// surrogate or cut sequence, leaving i where it was.
inline long DecodeUtf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int more;
  char32_t c;
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (text.size() - i <= static_cast<size_t>(more)) return -1;
  for (int k = 1; k <= more; ++k) {
    const uint8_t b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  i += static_cast<size_t>(more) + 1;
  return static_cast<long>(c);
}

}  // namespace velomar
