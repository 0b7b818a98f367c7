// The JSON ride table reader on any bytes: a refusal in one line naming the
// ride or the damage, or rides that both writers write back to tables reading
// as the same rides; what reads is what detection calls a ride table.
#include <sstream>

#include "exchange/ride_json.h"
#include "exchange/ride_table.h"
#include "exchange/texts.h"
#include "fuzz_support.h"

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

namespace {

void CheckSame(const std::vector<RideRow>& a, const std::vector<RideRow>& b, const char* how) {
  FUZZ_CHECK(a.size() == b.size(), std::string("rides lost through ") + how);
  for (size_t i = 0; i < a.size(); ++i) {
    FUZZ_CHECK(a[i].year == b[i].year && a[i].month == b[i].month && a[i].day == b[i].day && a[i].hours == b[i].hours &&
                   a[i].minutes == b[i].minutes && a[i].weight == b[i].weight && a[i].pulse == b[i].pulse,
               std::string("numbers changed through ") + how);
    FUZZ_CHECK(DoubleToReal6(a[i].miles) == DoubleToReal6(b[i].miles), std::string("miles changed through ") + how);
    for (int t = 0; t < kRideTextCount; ++t)
      FUZZ_CHECK(a[i].texts[t] == b[i].texts[t], std::string("a text changed through ") + how);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool detected = StartsWithRideJson(bytes);
  std::vector<RideRow> rides;
  try {
    rides = ReadRideJsonRows(bytes);
  } catch (const ExchangeError& e) {
    const std::string reason = e.what();
    FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos, "reason: " + reason);
    FUZZ_CHECK(
        reason.rfind("ride ", 0) == 0 || reason.rfind("damaged JSON", 0) == 0 || reason == "not a JSON array of rides",
        "reason: " + reason);
    return 0;
  }
  FUZZ_CHECK(detected, "a table read that detection does not call one");
  FUZZ_CHECK(!rides.empty() || IsEmptyJsonArray(bytes), "no ride read from more than an empty array");

  for (const DistanceUnit unit : {DistanceUnit::Miles, DistanceUnit::Km}) {
    std::ostringstream json, csv;
    RideJsonWriter jsonWriter(json, unit);
    RideCsvWriter csvWriter(csv, unit);
    for (const RideRow& r : rides) {
      const std::string distance = DistanceText(DoubleToReal6(r.miles), unit);
      jsonWriter.Add(r, distance);
      csvWriter.Add(r, distance);
    }
    jsonWriter.Finish();
    csvWriter.Finish();
    FUZZ_CHECK(StartsWithRideJson(json.str()), "the JSON written is no ride table");
    CheckSame(rides, ReadRideJsonRows(json.str()), "the JSON writer");
    CheckSame(rides, ReadRideCsv(csv.str()), "the CSV writer");
  }
  return 0;
}
