// How distances and dates are shown and typed: the rider's choice of unit and
// date order. The files never change with them: the ride file keeps miles and
// day numbers whatever the setting, so a journal reads the same in any.
#pragma once

#include "base/dates.h"

namespace velomar {

enum class DistanceUnit { Miles, Km };
enum class DateOrder { Mdy, Dmy };

struct DisplaySettings {
  DistanceUnit unit = DistanceUnit::Miles;
  DateOrder dates = DateOrder::Mdy;
};

// Set once at start-up, before anything is shown; the defaults are the
// original program's.
extern DisplaySettings displaySettings;

inline constexpr double kKmPerMile = 1.609344;  // exact, by definition

inline double KmFromMiles(double miles) { return miles * kKmPerMile; }
inline double MilesFromKm(double km) { return km / kKmPerMile; }

// What the menu program shows of the setting in force.
inline bool InKm() { return displaySettings.unit == DistanceUnit::Km; }
// A stored distance (or a speed in miles an hour) in the unit shown.
inline double ShownDistance(double miles) { return InKm() ? KmFromMiles(miles) : miles; }
// One of a text's two wordings: the original's miles, or kilometres; a text
// with no kilometre wording (nullptr) reads the same in both.
inline const char* UnitText(const char* miles, const char* km) { return InKm() && km != nullptr ? km : miles; }
// The layout of every ride date shown and typed: MM/DD/YY or DD/MM/YY.
inline DateFormat RideDateFormat() { return displaySettings.dates == DateOrder::Dmy ? DDMMYY : MMDDYY; }

}  // namespace velomar
