// What every fuzz target of the exchange formats checks of a ride it read.
#pragma once
#include <cmath>
#include <string>

#include "exchange/activity.h"
#include "fuzz_support.h"

namespace velomar {

inline void CheckActivity(const Activity& a) {
  FUZZ_CHECK(std::isfinite(a.startUtc), "start is not finite");
  FUZZ_CHECK(std::isfinite(a.distanceMetres) && a.distanceMetres >= 0, "distance " + std::to_string(a.distanceMetres));
  FUZZ_CHECK(std::isfinite(a.ridingSeconds) && a.ridingSeconds >= 0, "time " + std::to_string(a.ridingSeconds));
}

// Reads bytes as the given format: a ride that passes the checks, or a refusal
// in one line that is not empty.
inline void ReadOrRefuse(std::string_view bytes, ExchangeFormat format) {
  DetectFormat(bytes);
  try {
    CheckActivity(ReadActivity(bytes, format));
  } catch (const ExchangeError& e) {
    const std::string reason = e.what();
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos, "reason: " + reason);
  }
}

}  // namespace velomar
