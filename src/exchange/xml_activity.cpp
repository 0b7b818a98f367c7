#include "exchange/xml_activity.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "exchange/track.h"

namespace velomar {

namespace {

// GPX 1.1 and TCX put their elements in a namespace; some writers give it a
// prefix, so elements are matched by their local name.
bool Named(const pugi::xml_node& node, const char* local) {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  if (std::strcmp(name, local) == 0) return true;
  const char* colon = std::strchr(name, ':');
  return colon && std::strcmp(colon + 1, local) == 0;
}

template <typename F>
void ForChildren(const pugi::xml_node& parent, const char* name, F&& f) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (Named(child, name)) f(child);
}

pugi::xml_node Child(const pugi::xml_node& parent, const char* name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (Named(child, name)) return child;
  return {};
}

// pugixml turns a file of another encoding (UTF-16, UTF-32, Latin-1) into a
// buffer of its own; a UTF-8 file it parses in place, and there exactly as in
// a copy of its own (which it ends with a NUL, as a std::string is ended).
// True only where pugixml surely finds UTF-8: no BOM nor NUL of another
// encoding at the start, no Latin-1 in the declaration.
bool SurelyUtf8(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  for (const char c : bytes.substr(0, 4))
    if (c == '\0' || c == '\xFE' || c == '\xFF') return false;
  if (bytes.substr(0, 5) != "<?xml") return true;
  const size_t end = bytes.find('?', 5);
  if (end > 1024) return false;  // a declaration that long is no common one
  std::string declaration(bytes.substr(0, end));
  for (char& c : declaration) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return declaration.find("latin") == std::string::npos && declaration.find("8859") == std::string::npos;
}

// Parses in the bytes themselves where it can: no copy of a file that may be
// megabytes. An element's text is kept in the element instead of a node of
// its own: half the nodes of a track point, and the same text.
void Parse(pugi::xml_document& doc, std::string& bytes, const char* format) {
  constexpr unsigned kOptions = pugi::parse_default | pugi::parse_embed_pcdata;
  const pugi::xml_parse_result result = SurelyUtf8(bytes)
                                            ? doc.load_buffer_inplace(bytes.data(), bytes.size() + 1, kOptions)
                                            : doc.load_buffer(bytes.data(), bytes.size(), kOptions);
  if (!result)
    throw ExchangeError(std::string("damaged ") + format + " file: " + result.description() + " at byte " +
                        std::to_string(result.offset));
}

bool Blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal number; std::from_chars reads it exactly, in no locale.
std::optional<double> Number(std::string_view text) {
  text = Trimmed(text);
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
void AddTimedPoint(TrackPart& part, const char* format, std::string_view timeText, const char* latitude,
                   const char* longitude) {
  // An empty time element is no time: such a point is planned, not ridden.
  if (Trimmed(timeText).empty()) return;
  const std::optional<double> utc = ParseXmlTime(timeText);
  if (!utc) Bad(format, "bad time", timeText);
  if (latitude == nullptr && longitude == nullptr) return part.AddPoint(*utc);
  const double lat = latitude ? Number(latitude).value_or(NAN) : NAN;
  const double lon = longitude ? Number(longitude).value_or(NAN) : NAN;
  if (!(lat >= -90 && lat <= 90)) Bad(format, "bad latitude", latitude ? latitude : "");
  if (!(lon >= -180 && lon <= 180)) Bad(format, "bad longitude", longitude ? longitude : "");
  part.AddPoint(*utc, lat, lon);
}

std::string Shortened(std::string name) {
  if (name.size() > 40) {
    size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

// A sport as the file names it, for messages: lower case, blanks and
// underscores as single spaces, at most 40 bytes (cut at a whole character).
std::string SportName(std::string_view text) {
  std::string name;
  for (const char c : Trimmed(text)) {
    const bool space = Blank(c) || c == '_';
    if (space && (name.empty() || name.back() == ' ')) continue;
    name.push_back(space ? ' ' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return Shortened(std::move(name));
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A GPX track's <type> is free text: Garmin writes "cycling", "road_biking",
// "mountain_biking", "gravel_cycling"..., Strava a number (1 a ride, 9 a run,
// 10 a walk), other tools "Ride", "EBikeRide", "Velomobile"...
PartSport GpxSport(std::string_view type) {
  std::string name = SportName(type);
  if (name.empty()) return {};
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (name == "1") return {true, "cycling"};
    return {false, name == "9" ? "running" : name == "10" ? "walking" : Shortened("type " + name)};
  }
  std::string letters;  // "E-Bike Ride" as "ebikeride"
  for (const char c : name)
    if (c != ' ' && c != '-') letters.push_back(c);
  const bool ride = (Contains(letters, "cycl") || Contains(letters, "bik") || Contains(letters, "ride") ||
                     Contains(letters, "velo") || Contains(letters, "bmx") || Contains(letters, "mtb") ||
                     Contains(letters, "spin")) &&
                    !Contains(letters, "motor") && !Contains(letters, "horse");
  if (!ride) {
    // Strava's own words for the commonest other sports.
    for (const auto& [word, sport] :
         {std::pair{"run", "running"}, {"walk", "walking"}, {"hike", "hiking"}, {"swim", "swimming"}})
      if (name == word) name = sport;
  }
  return {ride, name};
}

// The schema's sports are Biking, Running and Other.
PartSport TcxSport(std::string_view sport) {
  std::string name = SportName(sport);
  if (name.empty()) return {};
  return {name == "biking", name};
}

std::optional<ActivityReading> GpxRides(const pugi::xml_document& doc, bool anySport) {
  std::vector<TrackPart> parts;
  // Routes (rte) and waypoints are plans, not rides: only tracks count, and
  // of them only points with a time.
  ForChildren(doc.document_element(), "trk", [&](const pugi::xml_node& trk) {
    PartSport sport = GpxSport(Child(trk, "type").child_value());
    const bool measured = anySport || sport.ride;
    TrackPart& part = parts.emplace_back(std::move(sport), measured);
    ForChildren(trk, "trkseg", [&](const pugi::xml_node& seg) {
      part.StartSegment();
      ForChildren(seg, "trkpt", [&](const pugi::xml_node& pt) {
        const pugi::xml_node time = Child(pt, "time");
        if (!time) return;
        const pugi::xml_attribute lat = pt.attribute("lat"), lon = pt.attribute("lon");
        AddTimedPoint(part, "GPX", time.child_value(), lat ? lat.value() : "", lon ? lon.value() : "");
      });
    });
  });
  return RidesByDay(parts, anySport);
}

class TcxReading {
 public:
  TcxReading(bool anySport, bool measure) : anySport_(anySport), measure_(measure) {}

  std::optional<ActivityReading> Rides(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    // Courses are planned routes; the rides are in the activities, also in
    // those of a multisport session (its first sport, then each next one after
    // a transition, which is no activity).
    for (pugi::xml_node child = Child(root, "Activities").first_child(); child; child = child.next_sibling()) {
      if (Named(child, "Activity")) {
        AddActivity(child);
      } else if (Named(child, "MultiSportSession")) {
        for (pugi::xml_node leg = child.first_child(); leg; leg = leg.next_sibling())
          if (Named(leg, "FirstSport") || Named(leg, "NextSport"))
            ForChildren(leg, "Activity", [&](const pugi::xml_node& a) { AddActivity(a); });
      }
    }
    if (laps_ == 0 && Child(Child(root, "Courses"), "Course"))
      throw NotAnActivity("the TCX file is a course, not an activity");
    return RidesByDay(parts_, anySport_);
  }

 private:
  // The device's totals are the laps' sums, taken only where every lap of a
  // day has one: a sum over some laps would pass for the whole ride.
  static std::optional<double> LapValue(const pugi::xml_node& lap, const char* element) {
    const pugi::xml_node value = Child(lap, element);
    if (!value) return std::nullopt;
    const std::optional<double> v = Number(value.child_value());
    if (!v || *v < 0) Bad("TCX", std::string("bad ") + element, value.child_value());
    return v;
  }

  void AddActivity(const pugi::xml_node& activity) {
    PartSport sport = TcxSport(activity.attribute("Sport").value());
    const bool measured = measure_ && (anySport_ || sport.ride);
    TrackPart& part = parts_.emplace_back(std::move(sport), measured);
    ForChildren(activity, "Lap", [&](const pugi::xml_node& lap) {
      ++laps_;
      part.metres.Add(LapValue(lap, "DistanceMeters"));
      part.seconds.Add(LapValue(lap, "TotalTimeSeconds"));
      ForChildren(lap, "Track", [&](const pugi::xml_node& track) {
        part.StartSegment();
        ForChildren(track, "Trackpoint", [&](const pugi::xml_node& pt) {
          const pugi::xml_node time = Child(pt, "Time");
          if (!time) return;
          const pugi::xml_node position = Child(pt, "Position");
          if (!position) return AddTimedPoint(part, "TCX", time.child_value(), nullptr, nullptr);
          AddTimedPoint(part, "TCX", time.child_value(), Child(position, "LatitudeDegrees").child_value(),
                        Child(position, "LongitudeDegrees").child_value());
        });
      });
    });
  }

  bool anySport_, measure_;
  std::vector<TrackPart> parts_;
  int laps_ = 0;
};

}  // namespace

std::string XmlRootName(std::string_view bytes) {
  // The root element comes after the declaration, comments and a doctype; a
  // few kilobytes hold it, and pugixml keeps what it parsed of a part document.
  constexpr size_t kHead = 1 << 14;
  pugi::xml_document doc;
  doc.load_buffer(bytes.data(), std::min(bytes.size(), kHead), pugi::parse_minimal);
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_element) {
      const char* name = node.name();
      const char* colon = std::strchr(name, ':');
      return colon ? colon + 1 : name;
    }
  return {};
}

ActivityReading ReadGpx(std::string bytes, bool anySport) {
  pugi::xml_document doc;
  Parse(doc, bytes, "GPX");
  return *GpxRides(doc, anySport);  // measured: a GPX track has no device totals
}

ActivityReading ReadTcx(std::string bytes, bool anySport) {
  pugi::xml_document doc;
  Parse(doc, bytes, "TCX");
  // Read without the geodesic first: most files have the laps' distances, and
  // only where a day has none are its tracks measured.
  if (std::optional<ActivityReading> reading = TcxReading(anySport, false).Rides(doc)) return *reading;
  return *TcxReading(anySport, true).Rides(doc);
}

}  // namespace velomar
