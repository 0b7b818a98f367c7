// What the readers of recorded files share: the parts a file holds (GPX
// tracks, TCX activities, FIT sessions) summed over their timed points, put
// together into one ride per local date; and the times of XML formats.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/activity.h"

namespace velomar {

// The sport a part names: a ride (any kind of cycling, or no sport named at
// all), or another sport by its name in messages ("running"); or no activity
// at all (a multisport file's transition).
struct PartSport {
  bool ride = true;
  std::string name;
  bool transition = false;
};

// A device's total of one kind (distance or timer time) over the laps or the
// sessions of a part, value by value, so that the parts of one day add up in
// file order just as one sum over the whole file would.
struct DeviceTotal {
  std::vector<double> values;
  int missing = 0;  // laps or sessions without the value
  void Add(std::optional<double> value) {
    if (value)
      values.push_back(*value);
    else
      ++missing;
  }
};

// One part of a recorded file and its timed points, segment by segment, in
// file order. The part starts at its earliest point; its track's length is the
// geodesic one on the WGS84 ellipsoid within each segment (worked out only when
// the part is measured), and its time the span of each segment, so a pause
// between segments counts for neither. Points out of time order within a
// segment stretch its span, never shrink it.
class TrackPart {
 public:
  TrackPart(PartSport sport, bool measured) : sport_(std::move(sport)), measured_(measured) {}

  void StartSegment();
  // A point without a position still counts for the time.
  void AddPoint(double utc);
  void AddPoint(double utc, double latitude, double longitude);

  const PartSport& Sport() const { return sport_; }
  bool Measured() const { return measured_; }
  bool HasPoints() const { return points_ > 0; }
  double Start() const { return start_; }
  // The geodesic length between each two positions of a segment, in file order.
  template <typename F>
  void ForEachStep(F&& f) const;
  // In file order; the open segment's span comes in once StartSegment has closed it.
  const std::vector<double>& Spans() const { return spans_; }

  // The device's totals: the sessions' (FIT) or the laps' (TCX); where they
  // are not whole, a FIT file's laps', then its records' last distance.
  DeviceTotal metres, seconds;
  DeviceTotal lapMetres, lapSeconds;
  std::optional<double> recordMetres;

 private:
  PartSport sport_;
  bool measured_;
  long points_ = 0;
  double start_ = 0;
  double segmentFirst_ = 0, segmentLast_ = 0;  // the open segment's earliest and latest time
  bool segmentHasPoint_ = false;
  bool segmentHasPosition_ = false;
  struct Position {
    double latitude, longitude;
    bool startsSegment;
  };
  std::vector<Position> positions_;  // only where measured
  std::vector<double> spans_;        // each closed segment's span, in file order
};

// The rides of a file's parts: those of the ride sports (with anySport, all but
// transitions) that have a timed point, one ride per local date of their starts
// (TZ), earliest first; a part that crosses midnight belongs to the day it
// starts. The parts of other sports are passed over, one name per sport and date. Nothing
// when a ride's length must come from its track and the parts were not
// measured: the reader reads them again, measured. Throws ExchangeError when
// no part had a timed point.
std::optional<ActivityReading> RidesByDay(std::vector<TrackPart>& parts, bool anySport);

// xsd:dateTime as GPX and TCX write it ("2017-06-12T16:09:22Z", with
// sub-seconds or an offset, without a zone taken as UTC): seconds since 1970.
std::optional<double> ParseXmlTime(std::string_view text);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long DaysFromCivil(long year, unsigned month, unsigned day);

}  // namespace velomar
