/*
 * Turns the parts of a recorded file into one ride per local date. A reader opens each segment
 * with StartSegment, adds its points and hands the filled parts to RidesByDay, which closes the
 * last segments, groups the parts by date and lets DayRide choose between device totals and
 * figures worked out from the points. An empty result asks the reader for a second reading with
 * measured parts. The time parser for the XML formats and its day count stand apart at the end.
 */
#include "exchange/track.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <climits>

#include "platform/host.h"

namespace velomar {

// Closes the open segment, if it has a point, and readies the next. A second call in a row adds no
// span, so RidesByDay can call it on a part in any state.
void TrackPart::StartSegment() {
  if (segmentHasPoint_) spans_.push_back(segmentLast_ - segmentFirst_);
  segmentHasPoint_ = false;
  segmentHasPosition_ = false;
}

void TrackPart::AddPoint(double utc) {
  start_ = points_++ ? std::min(start_, utc) : utc;
  if (!segmentHasPoint_) {
    segmentFirst_ = segmentLast_ = utc;
    segmentHasPoint_ = true;
  }
  segmentFirst_ = std::min(segmentFirst_, utc);
  segmentLast_ = std::max(segmentLast_, utc);
}

void TrackPart::AddPoint(double utc, double latitude, double longitude) {
  AddPoint(utc);
  if (!measured_) return;
  // The flag keeps ForEachStep from measuring across a pause. A timed point without a position
  // does not touch it, so the next step bridges that point.
  positions_.push_back({latitude, longitude, !segmentHasPosition_});
  segmentHasPosition_ = true;
}

// The geodesics in one run after the reading: the five-argument Inverse asks
// for the distance alone; WGS84() is made once, thread-safely, and only read.
template <typename F>
void TrackPart::ForEachStep(F&& f) const {
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  for (size_t i = 1; i < positions_.size(); ++i) {
    if (positions_[i].startsSegment) continue;
    double step = 0;
    wgs84.Inverse(positions_[i - 1].latitude, positions_[i - 1].longitude, positions_[i].latitude,
                  positions_[i].longitude, step);
    f(step);
  }
}

namespace {

constexpr long kNoDate = LONG_MAX;

// Packs the local date into a number that sorts as the calendar does: 12 June 2017 becomes
// 20170612. It is a key for grouping, not a count of days.
long LocalDay(double utc) {
  SystemDate date{};
  if (!LocalDateOf(utc, date)) return kNoDate;
  return date.year * 10000L + date.month * 100L + date.day;
}

using Parts = std::vector<const TrackPart*>;

// A total of the device's counts only when every lap (or session) of the day
// has it: a sum over some laps would pass for the whole ride.
bool Whole(const Parts& parts, DeviceTotal TrackPart::*total) {
  size_t values = 0;
  long missing = 0;
  for (const TrackPart* p : parts) values += (p->*total).values.size(), missing += (p->*total).missing;
  // A part that never had totals has nothing missing either; without the check for a value it
  // would pass as a whole total of zero.
  return values > 0 && missing == 0;
}

double Sum(const Parts& parts, DeviceTotal TrackPart::*total) {
  double sum = 0;
  for (const TrackPart* p : parts)
    for (const double v : (p->*total).values) sum += v;
  return sum;
}

// One day's ride out of its parts; nothing when its length must come from
// tracks that were not measured.
std::optional<Activity> DayRide(const Parts& parts) {
  Activity a;
  a.startUtc = parts.front()->Start();
  for (const TrackPart* p : parts) a.startUtc = std::min(a.startUtc, p->Start());

  a.distanceFromDevice = true;
  // The first source that serves the day is used for all its parts, so device figures and track
  // lengths never mix in one ride.
  if (Whole(parts, &TrackPart::metres)) {
    a.distanceMetres = Sum(parts, &TrackPart::metres);
  } else if (Whole(parts, &TrackPart::lapMetres)) {
    a.distanceMetres = Sum(parts, &TrackPart::lapMetres);
  } else if (std::any_of(parts.begin(), parts.end(), [](const TrackPart* p) { return p->recordMetres; })) {
    // One part with a record distance is enough to come here; a part without one adds zero.
    for (const TrackPart* p : parts) a.distanceMetres += p->recordMetres.value_or(0);
  } else {
    a.distanceFromDevice = false;
    for (const TrackPart* p : parts) {
      // RidesByDay then drops the whole reading, and ReadTcx reads the file again with measuring
      // on.
      if (!p->Measured()) return std::nullopt;
      p->ForEachStep([&](double step) { a.distanceMetres += step; });
    }
  }

  a.timeFromDevice = true;
  if (Whole(parts, &TrackPart::seconds)) {
    a.ridingSeconds = Sum(parts, &TrackPart::seconds);
  } else if (Whole(parts, &TrackPart::lapSeconds)) {
    a.ridingSeconds = Sum(parts, &TrackPart::lapSeconds);
  } else {
    // Spans of 600 and 300 seconds give 900, however long the pause between them.
    a.timeFromDevice = false;
    for (const TrackPart* p : parts)
      for (const double span : p->Spans()) a.ridingSeconds += span;
  }
  return a;
}

}  // namespace

std::optional<ActivityReading> RidesByDay(std::vector<TrackPart>& parts, bool anySport) {
  struct Day {
    long date;
    Parts parts;
  };
  std::vector<Day> days;
  std::vector<std::pair<long, const std::string*>> skipped;
  for (TrackPart& part : parts) {
    // Without this the last segment's time would be missing from Spans().
    part.StartSegment();
    const long date = part.HasPoints() ? LocalDay(part.Start()) : kNoDate;
    if (part.Sport().transition) continue;
    if (!anySport && !part.Sport().ride) {
      const auto same = [&](const auto& s) { return s.first == date && *s.second == part.Sport().name; };
      if (std::none_of(skipped.begin(), skipped.end(), same)) skipped.emplace_back(date, &part.Sport().name);
      continue;
    }
    if (!part.HasPoints()) continue;  // a part without a timed point is not ridden
    auto day = std::find_if(days.begin(), days.end(), [&](const Day& d) { return d.date == date; });
    if (day == days.end()) day = days.insert(days.end(), Day{date, {}});
    day->parts.push_back(&part);
  }
  // A file with only other sports does not throw: it gives no rides, just the skipped names.
  if (days.empty() && skipped.empty()) throw ExchangeError("no track point with a time");
  std::stable_sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return a.date < b.date; });

  ActivityReading reading;
  for (const Day& day : days) {
    std::optional<Activity> ride = DayRide(day.parts);
    if (!ride) return std::nullopt;
    reading.rides.push_back(*ride);
  }
  for (const auto& s : skipped) reading.skippedSports.push_back(*s.second);
  return reading;
}

// Years are counted from March, so a leap day comes last, in eras of 400 years or 146097 days. For
// 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 -
// 719468 is 0.
long DaysFromCivil(long year, unsigned month, unsigned day) {
  year -= month <= 2;
  // Division truncates toward zero, so 399 is taken off a negative year to round it down to its
  // era.
  const long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

std::optional<double> ParseXmlTime(std::string_view text) {
  // Devices pad the element with blanks now and then.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  size_t at = 0;
  // Reads exactly `digits` digits; `at` moves only on success.
  const auto number = [&](size_t digits, int& value) {
    if (text.size() - at < digits) return false;
    value = 0;
    for (size_t k = 0; k < digits; ++k) {
      const char c = text[at + k];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    at += digits;
    return true;
  };
  const auto literal = [&](char c) {
    if (at < text.size() && text[at] == c) return ++at, true;
    return false;
  };
  int year, month, day, hour, minute, second;
  if (!number(4, year) || !literal('-') || !number(2, month) || !literal('-') || !number(2, day) || !literal('T') ||
      !number(2, hour) || !literal(':') || !number(2, minute) || !literal(':') || !number(2, second))
    return std::nullopt;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February passes with 29 days here; the next check settles leap years. Second 60 admits a leap
  // second, which counts as the next minute's first.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  if (month == 2 && day == 29 && !((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return std::nullopt;
  double fraction = 0;
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    size_t digits = 0;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits, scale /= 10)
      fraction += (text[at] - '0') * scale;
    if (digits == 0) return std::nullopt;
  }
  long offsetSeconds = 0;
  if (literal('Z')) {
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const long sign = text[at++] == '-' ? -1 : 1;
    int oh, om;
    if (!number(2, oh) || !literal(':') || !number(2, om) || oh > 14 || om > 59) return std::nullopt;
    // Local time runs ahead of UTC by the offset, so it is subtracted below: 18:09:22+02:00 equals
    // 16:09:22Z.
    offsetSeconds = sign * (oh * 3600L + om * 60L);
  }
  if (at != text.size()) return std::nullopt;
  const long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return static_cast<double>(days * 86400L + hour * 3600L + minute * 60L + second - offsetSeconds) + fraction;
}

}  // namespace velomar
