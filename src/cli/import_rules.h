// How a ride from another tool becomes a ride of the journal, held to the same
// ranges as the ride form: distance to 0.01 mile as the distance prompt
// stores it, riding time as hours 0-24 and minutes 0-59, a date the date
// field shows without doubt (1978-2077), attributes as list items by text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/dates.h"
#include "base/real6.h"
#include "core/lists.h"
#include "core/rides.h"

namespace velomar {

// Why a ride, and with it its file, is not imported: one line.
struct RideRefused {
  std::string reason;
};

// A ride ready to be stored, except that its attributes are still texts.
struct ImportedRide {
  DayNumber date = 0;
  Real6 miles;
  uint8_t hours = 0;
  uint8_t minutes = 0;
  std::optional<std::string> texts[8];  // by ListKind; code page 437, at most 20; none: not defined
  int16_t weight = 0;                   // 0: not entered
  uint8_t pulse = 0;                    // 0: not entered
};

constexpr int kFirstImportYear = 1978;
constexpr int kLastImportYear = 2077;
constexpr double kMetresPerMile = 1609.344;

// The ride of one device file: its local start date (TZ), its distance and
// riding time. Throws RideRefused.
ImportedRide RideFromDeviceValues(double startUtc, double distanceMetres, double ridingSeconds);

// The values of a row of an exported journal but its texts, checked as
// RideFromExportedValues checks them. Throws RideRefused.
struct ExportedValues {
  DayNumber date = 0;
  Real6 miles;
  uint8_t hours = 0, minutes = 0;
  int16_t weight = 0;
  uint8_t pulse = 0;
};
ExportedValues CheckExportedValues(int year, int month, int day, double miles, int hours, int minutes,
                                   std::optional<int> weight, std::optional<int> pulse);

// A row of an exported journal; its miles are kept exactly. `row` values are
// the CSV's: date parts, miles, hours, minutes, the seven texts (UTF-8, by
// list order Bike..User2), weight and pulse when entered. Throws RideRefused.
ImportedRide RideFromExportedValues(int year, int month, int day, double miles, int hours, int minutes,
                                    const std::string (&texts)[7], std::optional<int> weight, std::optional<int> pulse);

// A text named for an attribute, as a list item: code page 437, cut to 20
// characters. None when it has a character the code page lacks.
std::optional<std::string> ItemTextOf(std::string_view utf8);

// The day number of a calendar date of 1900-2078 (four-digit year), or 0 when
// there is no such date.
DayNumber DayNumberOfCalendarDate(int year, int month, int day);

// The duplicate rule: rides with the same date, the same miles to 0.01, the
// same hours and minutes are one ride.
struct RideKey {
  DayNumber date;
  long long hundredths;
  uint8_t hours, minutes;
  bool operator==(const RideKey&) const = default;
};
RideKey KeyOf(const RideRecord& ride);
RideKey KeyOf(const ImportedRide& ride);
struct RideKeyHash {
  size_t operator()(const RideKey& k) const;
};

// The number of the real item (before "Add New Option") whose text is `text`, 0 if none.
int ExistingItem(const AttributeList& list, const std::string& text);

// "2017-06-12, 0.29 miles, 1 h 05 min", or in km when the rider shows km.
std::string RideDescription(const ImportedRide& ride);

// The option that names the attribute of list `kind`, as typed: "--bike".
std::string AttributeOption(int kind);

}  // namespace velomar
