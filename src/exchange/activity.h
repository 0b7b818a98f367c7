// Rides recorded by other tools: FIT activity files of bike computers and
// watches, GPX tracks and TCX activities.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_error.h"

namespace velomar {

enum class ExchangeFormat { Fit, Gpx, Tcx, Csv, Json, Unknown };

// Tells the format by the bytes alone (a FIT header, the XML root element, the
// ride table's header line or its first object's keys), never by a file name.
ExchangeFormat DetectFormat(std::string_view bytes);

struct Activity {
  double startUtc = 0;        // first timed point, seconds since 1970 UTC, sub-seconds kept
  double distanceMetres = 0;  // as the device recorded it, else the geodesic length of the track
  double ridingSeconds = 0;   // the device's timer time, else the timed spans of the track
  bool distanceFromDevice = false;
  bool timeFromDevice = false;
};

// What one recorded file holds for the journal: its cycling, one ride per
// local date (earliest first), and the activities of other sports passed over.
struct ActivityReading {
  std::vector<Activity> rides;
  std::vector<std::string> skippedSports;  // one per sport and date passed over, e.g. "running"
};

// Every ride of a FIT, GPX or TCX file: its parts (GPX tracks, TCX activities,
// FIT sessions) of cycling or of no named sport, those of one local date (TZ)
// one ride; with `anySport` parts of every sport are rides. Safe to call from
// several threads at once. Throws NotAnActivity for a FIT file that is no
// activity, ExchangeError for anything else, a FIT file without calendar
// time, a damaged or cut file, and a file without one timed track point.
ActivityReading ReadActivities(std::string_view bytes, ExchangeFormat format, bool anySport);
// The same, reading in the bytes handed over: a GPX or TCX file is parsed in
// place instead of in a copy of its own.
ActivityReading ReadActivities(std::string&& bytes, ExchangeFormat format, bool anySport);

// The one ride, of any sport, of a file that holds one; a file of rides on
// several days is refused.
Activity ReadActivity(std::string_view bytes, ExchangeFormat format);

}  // namespace velomar
