/*
 * Makes a value fit for a one-line message, decoding it character by character to tell what must
 * be escaped.
 */
#include "exchange/exchange_error.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "exchange/utf8.h"

namespace velomar {

std::string QuoteForMessage(std::string_view value) {
  // If a two-byte character fills bytes 39 and 40, the cut moves back from 40 to 39.
  size_t shown = std::min<size_t>(value.size(), 40);
  while (shown < value.size() && shown > 0 && (static_cast<uint8_t>(value[shown]) & 0xC0) == 0x80) --shown;
  std::string q = "\"";
  for (size_t i = 0; i < shown;) {
    const size_t at = i;
    const long c = DecodeUtf8(value.substr(0, shown), i);
    if (c == '"' || c == '\\') {
      q.push_back('\\');
      q.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {  // control bytes, and bytes that are not UTF-8
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(value[at]));
      q += hex;
      // One byte is escaped per turn, wherever the decoder stopped, so no byte is skipped unseen.
      i = at + 1;
    } else {
      q.append(value.substr(at, i - at));
    }
  }
  return q + (value.size() > shown ? "...\"" : "\"");
}

}  // namespace velomar
