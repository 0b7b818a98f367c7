// How distances and dates are shown and typed: the rider's choice of unit and
// date order. The files never change with them: the ride file keeps miles and
// day numbers whatever the setting, so a journal reads the same in any.
#pragma once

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

}  // namespace velomar
