/*
 * Turns rides from other tools into journal rides and decides when two rides count as one. Device
 * values and exported rows take separate paths: the first are rounded to the journal's precision,
 * the second are range-checked and keep their miles as given. Both end in an ImportedRide, or in a
 * thrown RideRefused whose reason is one line for the user. Attribute texts stay texts at this
 * stage, already in code page 437, so that they can be compared with list items byte for byte. The
 * functions share no state of their own; only the ride description reads a global, the display
 * unit.
 */
#include "cli/import_rules.h"

#include <cmath>
#include <cstdio>

#include "base/shown_text.h"
#include "base/units.h"
#include "exchange/ride_table.h"
#include "exchange/texts.h"
#include "platform/host.h"

namespace velomar {

namespace {

constexpr long kLongestRideMinutes = 24 * 60 + 59;  // what the hours and minutes fields can hold
constexpr double kMostMiles = 99999999;             // the distance prompt's range

// Narrower than DayNumberOfCalendarDate, which takes 1900-2078, so a real date can still be
// refused here.
void CheckYear(int year, int month, int day) {
  if (year < kFirstImportYear || year > kLastImportYear) {
    char text[96];
    std::snprintf(text, sizeof text, "the ride's date %04d-%02d-%02d is outside the years %d-%d", year, month, day,
                  kFirstImportYear, kLastImportYear);
    throw RideRefused{text};
  }
}

// The caller must have held the total to 0-1499 first: 1499 gives 24 h 59 min, and the casts to
// uint8_t check nothing.
void SetTime(ImportedRide& ride, long totalMinutes) {
  ride.hours = static_cast<uint8_t>(totalMinutes / 60);
  ride.minutes = static_cast<uint8_t>(totalMinutes % 60);
}

}  // namespace

DayNumber DayNumberOfCalendarDate(int year, int month, int day) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1900 || year > 2078 || month < 1 || month > 12 || day < 1) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap)) return 0;
  // Days from 1 January 1900 by the proleptic Gregorian count, which the
  // program's dates follow (1900 is no leap year); a table row costs no text.
  const int y = year - (month <= 2);
  // Years are counted from March, so a leap day comes last and January and February belong to the
  // year before. 2017-06-12 gives era 5, yoe 17, doy 92 + 11 = 103 and doe 6312, hence day 42896.
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr int kDaysTo1900 = 693901;  // from 0000-03-01 to 1900-01-01
  return static_cast<DayNumber>(era * 146097 + doe - kDaysTo1900);
}

ImportedRide RideFromDeviceValues(double startUtc, double distanceMetres, double ridingSeconds) {
  ImportedRide ride;
  SystemDate local{};
  if (!LocalDateOf(startUtc, local)) throw RideRefused{"the ride's start time cannot be read as a date"};
  CheckYear(local.year, local.month, local.day);
  ride.date = DayNumberOfCalendarDate(local.year, local.month, local.day);

  // NaN would slip through the comparisons below, since each is false for it, so it has to be
  // caught before them.
  if (!std::isfinite(distanceMetres) || distanceMetres < 0) throw RideRefused{"the ride's distance cannot be read"};
  // Rounding comes before the range checks, so they judge the value that is stored: 467 m is 29.02
  // hundredths, kept as 0.29 miles.
  const double hundredths = std::round(distanceMetres / kMetresPerMile * 100);
  if (hundredths < 1) throw RideRefused{"the ride's distance rounds to 0.00 miles"};
  if (hundredths > kMostMiles * 100) throw RideRefused{"the ride's distance is over 99999999 miles"};
  // The double nearest to the two-decimal number, as the distance prompt reads "12.34".
  ride.miles = DoubleToReal6(hundredths / 100);

  if (!std::isfinite(ridingSeconds) || ridingSeconds < 0) throw RideRefused{"the ride's riding time cannot be read"};
  // Halves round up: 30 seconds become 1 minute, 29 become 0 and are refused. At the top, 89969
  // seconds still give 1499 minutes, while 89970 give 1500 and are refused.
  const double minutes = std::round(ridingSeconds / 60);
  if (minutes < 1) throw RideRefused{"the ride's riding time rounds to 0 minutes"};
  if (minutes > kLongestRideMinutes)
    throw RideRefused{"the ride's riding time is longer than 24 h 59 min, more than the time fields hold"};
  SetTime(ride, static_cast<long>(minutes));
  return ride;
}

ExportedValues CheckExportedValues(int year, int month, int day, double miles, int hours, int minutes,
                                   std::optional<int> weight, std::optional<int> pulse) {
  ExportedValues ride;
  ride.date = DayNumberOfCalendarDate(year, month, day);
  if (ride.date == 0) throw RideRefused{"the date is not a calendar date"};
  CheckYear(year, month, day);
  // No rounding here, unlike device rides: 0.001 miles passes.
  if (!std::isfinite(miles) || miles <= 0 || miles > kMostMiles) throw RideRefused{"miles outside 0-99999999"};
  ride.miles = DoubleToReal6(miles);
  if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59) throw RideRefused{"hours or minutes outside 0-24, 0-59"};
  if (hours == 0 && minutes == 0) throw RideRefused{"no riding time"};
  ride.hours = static_cast<uint8_t>(hours);
  ride.minutes = static_cast<uint8_t>(minutes);
  // An absent weight or pulse leaves the field at 0, which means not entered; an explicit 0 is
  // refused.
  if (weight) {
    if (*weight < 1 || *weight > 999) throw RideRefused{"weight outside 1-999"};
    ride.weight = static_cast<int16_t>(*weight);
  }
  if (pulse) {
    if (*pulse < 1 || *pulse > 255) throw RideRefused{"pulse outside 1-255"};
    ride.pulse = static_cast<uint8_t>(*pulse);
  }
  return ride;
}

ImportedRide RideFromExportedValues(int year, int month, int day, double miles, int hours, int minutes,
                                    const std::string (&texts)[7], std::optional<int> weight,
                                    std::optional<int> pulse) {
  const ExportedValues values = CheckExportedValues(year, month, day, miles, hours, minutes, weight, pulse);
  ImportedRide ride;
  ride.date = values.date;
  ride.miles = values.miles;
  ride.hours = values.hours;
  ride.minutes = values.minutes;
  ride.weight = values.weight;
  ride.pulse = values.pulse;
  for (const ListKind kind : kAllLists) {
    // The seven texts and the eight slots of the ride are indexed differently, hence RideTextOf.
    // An empty text leaves its slot unset.
    const std::string& text = texts[RideTextOf(kind)];
    if (text.empty()) continue;
    ride.texts[kind] = ItemTextOf(text);
    if (!ride.texts[kind])
      throw RideRefused{"the text \"" + ShownText(text) + "\" has a character the journal cannot store"};
  }
  return ride;
}

std::optional<std::string> ItemTextOf(std::string_view utf8) {
  std::optional<std::string> text = Utf8ToCp437(utf8);
  // Cut after the conversion, when a character is one byte, so none is split. A character the code
  // page lacks refuses the text even beyond the cut.
  if (text && text->size() > static_cast<size_t>(kItemWidth)) text->resize(kItemWidth);
  return text;
}

namespace {
// Both kinds of ride go through this one rounding, so a row kept as 12.341 miles matches a stored
// 12.34: both give 1234.
RideKey MakeKey(DayNumber date, const Real6& miles, uint8_t hours, uint8_t minutes) {
  return {date, std::llround(Real6ToDouble(miles) * 100), hours, minutes};
}
}  // namespace

RideKey KeyOf(const RideRecord& ride) { return MakeKey(ride.rideDate, ride.miles, ride.hours, ride.minutes); }
RideKey KeyOf(const ImportedRide& ride) { return MakeKey(ride.date, ride.miles, ride.hours, ride.minutes); }

size_t RideKeyHash::operator()(const RideKey& k) const {
  uint64_t h = static_cast<uint32_t>(k.date);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(k.hundredths);
  // Minutes stay below 256, so the two fields cannot overlap: 1 h 05 min gives 261.
  h = h * 0x9E3779B97F4A7C15ull ^ (uint64_t{k.hours} << 8 | k.minutes);
  return static_cast<size_t>(h ^ (h >> 29));
}

int ExistingItem(const AttributeList& list, const std::string& text) {
  // The last item is left out: with a listCount of 3, only items[0] and items[1] are compared.
  // Numbers start at 1, which frees 0 for no match.
  for (int n = 1; n < list.listCount; ++n)
    if (list.items[n - 1] == text) return n;
  return 0;
}

std::string RideDescription(const ImportedRide& ride) {
  const std::string date = DayNumberToText(ride.date, MMDDYYYY);  // MM/DD/YYYY
  const bool km = displaySettings.unit == DistanceUnit::Km;
  const double miles = Real6ToDouble(ride.miles);
  char text[96];
  // The date is rearranged by position: 06/12/2017 becomes 2017-06-12.
  std::snprintf(text, sizeof text, "%s-%s-%s, %.2f %s, %d h %02d min", date.substr(6, 4).c_str(),
                date.substr(0, 2).c_str(), date.substr(3, 2).c_str(), km ? KmFromMiles(miles) : miles,
                km ? "km" : "miles", ride.hours, ride.minutes);
  return text;
}

std::string AttributeOption(int kind) {
  // The check keeps DescriptorOf from being asked about a number that is no list; such a kind
  // gives a bare "--".
  return std::string("--") + (IsListKind(kind) ? DescriptorOf(static_cast<ListKind>(kind)).option : "");
}

}  // namespace velomar
