// The FIT reader on any bytes: a ride with finite, non-negative values, or a
// refusal with its reason. Inputs that start with an odd byte are wrapped
// into a file with the right header, size and CRCs, so mutations reach the
// messages instead of stopping at the CRC.
#include <string>

#include "exchange/fit_activity.h"
#include "exchange_fuzz.h"

namespace velomar {

namespace {

std::string Wrapped(std::string_view messages) {
  std::string f = std::string("\x0E\x20\x08\x08", 4);
  for (int k = 0; k < 4; ++k) f.push_back(static_cast<char>(messages.size() >> (8 * k)));
  f += ".FIT";
  const uint16_t headerCrc = FitCrc(f);
  f.push_back(static_cast<char>(headerCrc & 0xFF));
  f.push_back(static_cast<char>(headerCrc >> 8));
  f += messages;
  const uint16_t crc = FitCrc(f);
  f.push_back(static_cast<char>(crc & 0xFF));
  f.push_back(static_cast<char>(crc >> 8));
  return f;
}

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1))
    ReadOrRefuse(Wrapped(bytes.substr(1)), ExchangeFormat::Fit);
  else
    ReadOrRefuse(bytes, ExchangeFormat::Fit);
  return 0;
}
