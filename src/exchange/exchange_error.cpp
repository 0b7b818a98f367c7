#include "exchange/exchange_error.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

std::string QuoteForMessage(std::string_view value) {
  size_t shown = std::min<size_t>(value.size(), 40);
  while (shown < value.size() && shown > 0 && (static_cast<uint8_t>(value[shown]) & 0xC0) == 0x80) --shown;
  std::string q = "\"";
  for (const char c : value.substr(0, shown)) {
    if (c == '"' || c == '\\') {
      q.push_back('\\');
      q.push_back(c);
    } else if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<uint8_t>(c));
      q += hex;
    } else {
      q.push_back(c);
    }
  }
  return q + (value.size() > shown ? "...\"" : "\"");
}
