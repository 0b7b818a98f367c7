#include "exchange/xml_activity.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "exchange/track.h"

namespace velomar {

namespace {

// GPX 1.1 and TCX put their elements in a namespace; some writers give it a
// prefix, so elements are matched by their local name.
std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

template <typename F>
void ForChildren(const pugi::xml_node& parent, std::string_view name, F&& f) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && LocalName(child) == name) f(child);
}

pugi::xml_node Child(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && LocalName(child) == name) return child;
  return {};
}

pugi::xml_document Parse(std::string_view bytes, const char* format) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
  if (!result)
    throw ExchangeError(std::string("damaged ") + format + " file: " + result.description() + " at byte " +
                        std::to_string(result.offset));
  return doc;
}

std::optional<double> Number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

[[noreturn]] void Bad(const char* format, const std::string& what, std::string_view value) {
  throw ExchangeError(std::string("damaged ") + format + " file: " + what + " " + QuoteForMessage(value));
}

// A point of the ride: one with a time, and a position when it has one.
void AddTimedPoint(TrackSum& sum, const char* format, std::string_view timeText, const char* latitude,
                   const char* longitude) {
  // An empty time element is no time: such a point is planned, not ridden.
  if (timeText.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
  const std::optional<double> utc = ParseXmlTime(timeText);
  if (!utc) Bad(format, "bad time", timeText);
  if (latitude == nullptr && longitude == nullptr) return sum.AddPoint(*utc);
  const double lat = latitude ? Number(latitude).value_or(NAN) : NAN;
  const double lon = longitude ? Number(longitude).value_or(NAN) : NAN;
  if (!(lat >= -90 && lat <= 90)) Bad(format, "bad latitude", latitude ? latitude : "");
  if (!(lon >= -180 && lon <= 180)) Bad(format, "bad longitude", longitude ? longitude : "");
  sum.AddPoint(*utc, lat, lon);
}

}  // namespace

std::string XmlRootName(std::string_view bytes) {
  // The root element comes after the declaration, comments and a doctype; a
  // few kilobytes hold it, and pugixml keeps what it parsed of a part document.
  constexpr size_t kHead = 1 << 14;
  pugi::xml_document doc;
  doc.load_buffer(bytes.data(), std::min(bytes.size(), kHead), pugi::parse_minimal);
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_element) return std::string(LocalName(node));
  return {};
}

Activity ReadGpx(std::string_view bytes) {
  const pugi::xml_document doc = Parse(bytes, "GPX");
  TrackSum sum;
  // Routes (rte) and waypoints are plans, not rides: only tracks count, and
  // of them only points with a time.
  ForChildren(doc.document_element(), "trk", [&](const pugi::xml_node& trk) {
    ForChildren(trk, "trkseg", [&](const pugi::xml_node& seg) {
      sum.StartSegment();
      ForChildren(seg, "trkpt", [&](const pugi::xml_node& pt) {
        const pugi::xml_node time = Child(pt, "time");
        if (!time) return;
        const pugi::xml_attribute lat = pt.attribute("lat"), lon = pt.attribute("lon");
        AddTimedPoint(sum, "GPX", time.child_value(), lat ? lat.value() : "", lon ? lon.value() : "");
      });
    });
  });
  return sum.Finish(std::nullopt, std::nullopt);
}

Activity ReadTcx(std::string_view bytes) {
  const pugi::xml_document doc = Parse(bytes, "TCX");
  TrackSum sum;
  // The device's totals are the laps' sums, taken only where every lap has
  // one: a sum over some laps would pass for the whole ride.
  struct LapTotal {
    const char* element;
    double sum = 0;
    int laps = 0;
  };
  LapTotal metres{"DistanceMeters"}, seconds{"TotalTimeSeconds"};
  int laps = 0;
  const auto addLapValue = [](LapTotal& total, const pugi::xml_node& lap) {
    const pugi::xml_node value = Child(lap, total.element);
    if (!value) return;
    const std::optional<double> v = Number(value.child_value());
    if (!v || *v < 0) Bad("TCX", std::string("bad ") + total.element, value.child_value());
    total.sum += *v;
    ++total.laps;
  };
  // Courses are planned routes; the ride is in the activities, all of a file's taken as one.
  ForChildren(Child(doc.document_element(), "Activities"), "Activity", [&](const pugi::xml_node& activity) {
    ForChildren(activity, "Lap", [&](const pugi::xml_node& lap) {
      ++laps;
      addLapValue(metres, lap);
      addLapValue(seconds, lap);
      ForChildren(lap, "Track", [&](const pugi::xml_node& track) {
        sum.StartSegment();
        ForChildren(track, "Trackpoint", [&](const pugi::xml_node& pt) {
          const pugi::xml_node time = Child(pt, "Time");
          if (!time) return;
          const pugi::xml_node position = Child(pt, "Position");
          if (!position) return AddTimedPoint(sum, "TCX", time.child_value(), nullptr, nullptr);
          AddTimedPoint(sum, "TCX", time.child_value(), Child(position, "LatitudeDegrees").child_value(),
                        Child(position, "LongitudeDegrees").child_value());
        });
      });
    });
  });
  if (laps == 0 && Child(Child(doc.document_element(), "Courses"), "Course"))
    throw ExchangeError("the TCX file is a course, not an activity");
  const auto whole = [&](const LapTotal& t) {
    return laps > 0 && t.laps == laps ? std::optional(t.sum) : std::nullopt;
  };
  return sum.Finish(whole(metres), whole(seconds));
}

}  // namespace velomar
