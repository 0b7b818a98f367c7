/*
 * Recognises a ride or activity file by its content and passes the bytes to the reader for that
 * format. DetectFormat names the format, the two ReadActivities overloads dispatch on it, and
 * ReadActivity narrows their result to a file with exactly one ride.
 */
#include "exchange/activity.h"

#include "exchange/fit_activity.h"
#include "exchange/ride_json.h"
#include "exchange/ride_table.h"
#include "exchange/xml_activity.h"

namespace velomar {

ExchangeFormat DetectFormat(std::string_view bytes) {
  if (LooksLikeFit(bytes)) return ExchangeFormat::Fit;
  if (StartsWithRideTableHeader(bytes)) return ExchangeFormat::Csv;
  if (StartsWithRideJson(bytes)) return ExchangeFormat::Json;
  const std::string root = XmlRootName(bytes);
  if (root == "gpx") return ExchangeFormat::Gpx;
  if (root == "TrainingCenterDatabase") return ExchangeFormat::Tcx;
  return ExchangeFormat::Unknown;
}

ActivityReading ReadActivities(std::string_view bytes, ExchangeFormat format, bool anySport) {
  switch (format) {
    case ExchangeFormat::Fit: return ReadFit(bytes, anySport);
    case ExchangeFormat::Gpx: return ReadGpx(std::string(bytes), anySport);
    case ExchangeFormat::Tcx: return ReadTcx(std::string(bytes), anySport);
    case ExchangeFormat::Csv:
    case ExchangeFormat::Json: throw ExchangeError("a ride table holds rides, not one recorded activity");
    case ExchangeFormat::Unknown: break;
  }
  throw ExchangeError("not a FIT, GPX or TCX activity, nor a ride table");
}

// Only Gpx and Tcx take the string over. The other formats go on to the view overload, which also
// raises the errors for those it does not read.
ActivityReading ReadActivities(std::string&& bytes, ExchangeFormat format, bool anySport) {
  if (format == ExchangeFormat::Gpx) return ReadGpx(std::move(bytes), anySport);
  if (format == ExchangeFormat::Tcx) return ReadTcx(std::move(bytes), anySport);
  return ReadActivities(std::string_view(bytes), format, anySport);
}

Activity ReadActivity(std::string_view bytes, ExchangeFormat format) {
  // Parts of any sport count here. The test below refuses an empty result as well as several
  // rides, so two local dates give "rides of 2 days".
  const ActivityReading reading = ReadActivities(bytes, format, true);
  if (reading.rides.size() != 1)
    throw ExchangeError("the file holds rides of " + std::to_string(reading.rides.size()) + " days");
  return reading.rides.front();
}

}  // namespace velomar
