// What every fuzz target of the exchange formats checks of what it read.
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

// Rides earliest first, each a sound one; sports passed over named on one
// line; and something read at all.
inline void CheckReading(const ActivityReading& r, bool anySport) {
  FUZZ_CHECK(!r.rides.empty() || !r.skippedSports.empty(), "nothing read and no refusal");
  for (size_t k = 0; k < r.rides.size(); ++k) {
    CheckActivity(r.rides[k]);
    FUZZ_CHECK(k == 0 || r.rides[k - 1].startUtc <= r.rides[k].startUtc, "rides out of order");
  }
  FUZZ_CHECK(!anySport || r.skippedSports.empty(), "a sport passed over with any sport taken");
  for (const std::string& sport : r.skippedSports)
    FUZZ_CHECK(!sport.empty() && sport.size() <= 40 && sport.find('\n') == std::string::npos, "sport: " + sport);
}

// Reads bytes as the given format, rides only and of every sport: what passes
// the checks, or a refusal in one line that is not empty, the same both ways.
inline void ReadOrRefuse(std::string_view bytes, ExchangeFormat format) {
  DetectFormat(bytes);
  std::string refusal[2];
  for (const bool anySport : {false, true}) {
    try {
      CheckReading(ReadActivities(bytes, format, anySport), anySport);
    } catch (const ExchangeError& e) {
      refusal[anySport] = e.what();
      FUZZ_CHECK(!refusal[anySport].empty() && refusal[anySport].find('\n') == std::string::npos,
                 "reason: " + refusal[anySport]);
    }
  }
  // A file refused for its rides is refused whatever the sport, for the same
  // reason. (Of any sport, an activity of another sport without a timed point
  // is no ride, where for rides only it is passed over by its name.)
  FUZZ_CHECK(refusal[0].empty() || refusal[0] == refusal[1],
             "refused as \"" + refusal[0] + "\" for rides, \"" + refusal[1] + "\" for any sport");
}

}  // namespace velomar
