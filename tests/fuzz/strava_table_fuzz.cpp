// The export's activities table on any bytes: a refusal naming a row, or rows
// in the table's order whose values, where read, are finite and whose
// problems and sports are one line each.
#include <cmath>
#include <string>

#include "exchange/strava_table.h"
#include "fuzz_support.h"

namespace velomar {}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<StravaActivity> rows;
  try {
    rows = ReadStravaActivities(bytes);
  } catch (const ExchangeError& e) {
    const std::string reason = e.what();
    FUZZ_CHECK(reason.rfind("row ", 0) == 0 && reason.find('\n') == std::string::npos, "reason: " + reason);
    return 0;
  }
  int previous = 1;
  for (const StravaActivity& a : rows) {
    FUZZ_CHECK(a.row > previous, "rows out of order");
    previous = a.row;
    FUZZ_CHECK(a.problem.find('\n') == std::string::npos, "problem: " + a.problem);
    FUZZ_CHECK(!a.sport.empty() && (!a.cycling || a.sport == "cycling"), "sport: " + a.sport);
    FUZZ_CHECK(a.sport.find('\n') == std::string::npos, "sport: " + a.sport);
    for (const std::optional<double>& v : {a.startUtc, a.metres, a.movingSeconds})
      FUZZ_CHECK(!v || (std::isfinite(*v) && (*v >= 0 || v == a.startUtc)), "a value that is no number");
    if (a.filename.empty() && a.problem.empty())
      FUZZ_CHECK(a.startUtc && a.metres && a.movingSeconds, "a manual entry without its values");
  }
  return 0;
}
