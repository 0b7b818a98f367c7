// The ride table reader on any bytes: a refusal naming a row, or rides that
// the CSV writer writes back to a table reading as the same rides, and that
// the JSON writer turns into an array of as many objects.
#include <nlohmann/json.hpp>
#include <sstream>

#include "exchange/ride_table.h"
#include "exchange/texts.h"
#include "fuzz_support.h"

namespace velomar {}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool header = StartsWithRideTableHeader(bytes);
  std::vector<RideRow> rides;
  try {
    rides = ReadRideCsv(bytes);
  } catch (const ExchangeError& e) {
    const std::string reason = e.what();
    FUZZ_CHECK(reason.rfind("row ", 0) == 0 && reason.find('\n') == std::string::npos, "reason: " + reason);
    FUZZ_CHECK(header || reason.rfind("row 1: ", 0) == 0, "no header, yet " + reason);
    return 0;
  }
  FUZZ_CHECK(header, "a table read without its header");

  std::ostringstream csv, json;
  RideCsvWriter csvWriter(csv);
  RideJsonWriter jsonWriter(json);
  for (const RideRow& r : rides) {
    const std::string miles = MilesText(DoubleToReal6(r.miles));
    csvWriter.Add(r, miles);
    jsonWriter.Add(r, miles);
    for (const std::string& text : r.texts) {
      const std::optional<std::string> cp437 = Utf8ToCp437(text);
      FUZZ_CHECK(cp437.has_value(), "a text the code page cannot hold was read");
      FUZZ_CHECK(Utf8ToCp437(Cp437ToUtf8(*cp437)) == cp437, "code page round trip");
    }
  }
  csvWriter.Finish();
  jsonWriter.Finish();

  const std::vector<RideRow> back = ReadRideCsv(csv.str());
  FUZZ_CHECK(back.size() == rides.size(), "rides lost in the round trip");
  for (size_t i = 0; i < back.size(); ++i) {
    const RideRow &a = rides[i], &b = back[i];
    FUZZ_CHECK(a.year == b.year && a.month == b.month && a.day == b.day && a.hours == b.hours &&
                   a.minutes == b.minutes && a.weight == b.weight && a.pulse == b.pulse,
               "numbers changed in the round trip");
    FUZZ_CHECK(DoubleToReal6(a.miles) == DoubleToReal6(b.miles), "miles changed in the round trip");
    for (int t = 0; t < kRideTextCount; ++t) FUZZ_CHECK(a.texts[t] == b.texts[t], "a text changed in the round trip");
  }
  const nlohmann::json parsed = nlohmann::json::parse(json.str(), nullptr, false);
  FUZZ_CHECK(parsed.is_array() && parsed.size() == rides.size(), "JSON: " + json.str().substr(0, 200));
  return 0;
}
