// What the readers of tracked formats share: the sum of a ride over its timed
// points, and the times of XML formats.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "exchange/activity.h"

namespace velomar {

// Collects the timed points of one ride, segment by segment, in file order.
// The ride starts at its earliest point; without device values its length is
// the geodesic one on the WGS84 ellipsoid within each segment, and its time
// the span of each segment, so a pause between segments counts for neither.
// Points out of time order within a segment stretch its span, never shrink it.
class TrackSum {
 public:
  void StartSegment();
  // A point without a position still counts for the time.
  void AddPoint(double utc);
  void AddPoint(double utc, double latitude, double longitude);

  bool HasPoints() const { return points_ > 0; }
  // The geodesic length is worked out here, and only where the device gave none.
  // Throws ExchangeError when no point had a time.
  Activity Finish(std::optional<double> deviceMetres, std::optional<double> deviceSeconds) const;

 private:
  long points_ = 0;
  double start_ = 0;
  double segmentFirst_ = 0, segmentLast_ = 0;  // the segment's earliest and latest time
  bool segmentHasPoint_ = false;
  double closedSeconds_ = 0;  // spans of the segments before this one
  struct Position {
    double latitude, longitude;
    bool startsSegment;
  };
  std::vector<Position> positions_;
  bool segmentHasPosition_ = false;
};

// xsd:dateTime as GPX and TCX write it ("2017-06-12T16:09:22Z", with
// sub-seconds or an offset, without a zone taken as UTC): seconds since 1970.
std::optional<double> ParseXmlTime(std::string_view text);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(long year, unsigned month, unsigned day);

}  // namespace velomar
