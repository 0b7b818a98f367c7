#include "exchange/track.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace velomar {

void TrackSum::StartSegment() {
  if (segmentHasPoint_) closedSeconds_ += segmentLast_ - segmentFirst_;
  segmentHasPoint_ = false;
  segmentHasPosition_ = false;
}

void TrackSum::AddPoint(double utc) {
  start_ = points_++ ? std::min(start_, utc) : utc;
  if (!segmentHasPoint_) {
    segmentFirst_ = segmentLast_ = utc;
    segmentHasPoint_ = true;
  }
  segmentFirst_ = std::min(segmentFirst_, utc);
  segmentLast_ = std::max(segmentLast_, utc);
}

void TrackSum::AddPoint(double utc, double latitude, double longitude) {
  AddPoint(utc);
  positions_.push_back({latitude, longitude, !segmentHasPosition_});
  segmentHasPosition_ = true;
}

Activity TrackSum::Finish(std::optional<double> deviceMetres, std::optional<double> deviceSeconds) const {
  if (points_ == 0) throw ExchangeError("no track point with a time");
  Activity a;
  a.startUtc = start_;
  a.distanceFromDevice = deviceMetres.has_value();
  if (deviceMetres) {
    a.distanceMetres = *deviceMetres;
  } else {
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (size_t i = 1; i < positions_.size(); ++i) {
      if (positions_[i].startsSegment) continue;
      double metres = 0;
      wgs84.Inverse(positions_[i - 1].latitude, positions_[i - 1].longitude, positions_[i].latitude,
                    positions_[i].longitude, metres);
      a.distanceMetres += metres;
    }
  }
  a.timeFromDevice = deviceSeconds.has_value();
  a.ridingSeconds = deviceSeconds.value_or(closedSeconds_ + (segmentHasPoint_ ? segmentLast_ - segmentFirst_ : 0));
  return a;
}

long DaysFromCivil(long year, unsigned month, unsigned day) {
  year -= month <= 2;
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
    offsetSeconds = sign * (oh * 3600L + om * 60L);
  }
  if (at != text.size()) return std::nullopt;
  const long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return static_cast<double>(days * 86400L + hour * 3600L + minute * 60L + second - offsetSeconds) + fraction;
}

}  // namespace velomar
