// The TCX reader on any bytes: a ride with finite, non-negative values, or a
// refusal with its reason.
#include "exchange_fuzz.h"

namespace velomar {}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadOrRefuse(std::string_view(reinterpret_cast<const char*>(data), size), ExchangeFormat::Tcx);
  return 0;
}
