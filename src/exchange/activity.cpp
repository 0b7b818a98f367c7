#include "exchange/activity.h"

#include "exchange/fit_activity.h"
#include "exchange/ride_table.h"
#include "exchange/xml_activity.h"

namespace velomar {

ExchangeFormat DetectFormat(std::string_view bytes) {
  if (LooksLikeFit(bytes)) return ExchangeFormat::Fit;
  if (StartsWithRideTableHeader(bytes)) return ExchangeFormat::Csv;
  const std::string root = XmlRootName(bytes);
  if (root == "gpx") return ExchangeFormat::Gpx;
  if (root == "TrainingCenterDatabase") return ExchangeFormat::Tcx;
  return ExchangeFormat::Unknown;
}

const char* FormatName(ExchangeFormat format) {
  switch (format) {
    case ExchangeFormat::Fit: return "FIT";
    case ExchangeFormat::Gpx: return "GPX";
    case ExchangeFormat::Tcx: return "TCX";
    case ExchangeFormat::Csv: return "CSV";
    case ExchangeFormat::Unknown: break;
  }
  return "unknown";
}

Activity ReadActivity(std::string_view bytes, ExchangeFormat format) {
  switch (format) {
    case ExchangeFormat::Fit: return ReadFit(bytes);
    case ExchangeFormat::Gpx: return ReadGpx(bytes);
    case ExchangeFormat::Tcx: return ReadTcx(bytes);
    case ExchangeFormat::Csv: throw ExchangeError("a ride table holds rides, not one recorded activity");
    case ExchangeFormat::Unknown: break;
  }
  throw ExchangeError("not a FIT, GPX or TCX activity, nor a ride table");
}

// For now every file is one ride of any sport.
ActivityReading ReadActivities(std::string_view bytes, ExchangeFormat format, bool /*anySport*/) {
  ActivityReading reading;
  reading.rides.push_back(ReadActivity(bytes, format));
  return reading;
}

}  // namespace velomar
