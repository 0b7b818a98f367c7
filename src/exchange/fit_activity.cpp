#include "exchange/fit_activity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "exchange/track.h"

namespace velomar {

namespace {

// Global message numbers and field numbers of the FIT profile.
constexpr uint16_t kFileIdMessage = 0, kSportMessage = 12, kSessionMessage = 18, kLapMessage = 19, kRecordMessage = 20,
                   kEventMessage = 21, kTimestampCorrelationMessage = 162;
constexpr uint8_t kTimestamp = 253;
constexpr uint8_t kFileIdType = 0, kTimeCreated = 4;
constexpr uint8_t kStartTime = 2, kSessionSport = 5, kSessionSubSport = 6, kTotalElapsedTime = 7, kTotalTimerTime = 8,
                  kTotalDistance = 9;  // session; lap has the same numbers but for the sports
constexpr uint8_t kSportSport = 0, kSportSubSport = 1;
constexpr uint8_t kPositionLat = 0, kPositionLong = 1, kRecordDistance = 5;
constexpr uint8_t kEvent = 0, kEventType = 1;
constexpr uint8_t kFractionalTimestamp = 0, kSystemTimestamp = 1, kFractionalSystemTimestamp = 2;
constexpr uint8_t kTimerEvent = 0;
// Event types that stop the timer: stop, stop_all, stop_disable, stop_disable_all.
constexpr uint8_t kTimerStops[] = {1, 4, 8, 9};
constexpr uint8_t kActivityFile = 4;
// FIT counts seconds from 1989-12-31 00:00 UTC; a time below 0x10000000 is
// the device's own, in seconds since it was switched on.
constexpr double kFitEpoch = 631065600;
constexpr uint32_t kFirstCalendarTime = 0x10000000;
constexpr uint32_t kInvalidUint32 = 0xFFFFFFFF;
constexpr int32_t kInvalidSint32 = 0x7FFFFFFF;
constexpr uint8_t kInvalidEnum = 0xFF;

struct FileType {
  uint8_t type;
  const char* name;
};
constexpr FileType kFileTypes[] = {
    {1, "a device file"},
    {2, "a settings file"},
    {3, "a sport settings file"},
    {5, "a workout"},
    {6, "a course"},
    {7, "a schedule"},
    {9, "a weight file"},
    {10, "a totals file"},
    {11, "a goals file"},
    {14, "a blood pressure file"},
    {15, "a monitoring file"},
    {20, "an activity summary"},
    {28, "a monitoring file"},
    {32, "a monitoring file"},
    {34, "a segment"},
    {35, "a segment list"},
};

// The sports of the FIT profile, by number, for the activities passed over.
struct SportName {
  uint8_t sport;
  const char* name;
};
constexpr SportName kSports[] = {
    {0, "generic"},
    {1, "running"},
    {2, "cycling"},
    {4, "fitness equipment"},
    {5, "swimming"},
    {6, "basketball"},
    {7, "soccer"},
    {8, "tennis"},
    {9, "american football"},
    {10, "training"},
    {11, "walking"},
    {12, "cross country skiing"},
    {13, "alpine skiing"},
    {14, "snowboarding"},
    {15, "rowing"},
    {16, "mountaineering"},
    {17, "hiking"},
    {18, "multisport"},
    {19, "paddling"},
    {20, "flying"},
    {21, "e-biking"},
    {22, "motorcycling"},
    {23, "boating"},
    {24, "driving"},
    {25, "golf"},
    {26, "hang gliding"},
    {27, "horseback riding"},
    {28, "hunting"},
    {29, "fishing"},
    {30, "inline skating"},
    {31, "rock climbing"},
    {32, "sailing"},
    {33, "ice skating"},
    {34, "sky diving"},
    {35, "snowshoeing"},
    {36, "snowmobiling"},
    {37, "stand up paddleboarding"},
    {38, "surfing"},
    {39, "wakeboarding"},
    {40, "water skiing"},
    {41, "kayaking"},
    {42, "rafting"},
    {43, "windsurfing"},
    {44, "kitesurfing"},
    {45, "tactical"},
    {46, "jumpmaster"},
    {47, "boxing"},
    {48, "floor climbing"},
    {49, "baseball"},
    {53, "diving"},
    {56, "shooting"},
    {58, "winter sport"},
    {59, "grinding"},
    {62, "HIIT"},
    {63, "video gaming"},
    {64, "racket"},
    {65, "wheelchair push walk"},
    {66, "wheelchair push run"},
    {67, "meditation"},
    {68, "para sport"},
    {69, "disc golf"},
    {70, "team sport"},
    {71, "cricket"},
    {72, "rugby"},
    {73, "hockey"},
    {74, "lacrosse"},
    {75, "volleyball"},
    {76, "water tubing"},
    {77, "wakesurfing"},
    {78, "water sport"},
    {79, "archery"},
    {80, "mixed martial arts"},
    {81, "motor sports"},
    {82, "snorkeling"},
    {83, "dance"},
    {84, "jump rope"},
    {85, "pool apnea"},
    {86, "mobility"},
    {87, "geocaching"},
    {88, "canoeing"},
};
constexpr uint8_t kGeneric = 0, kCycling = 2, kTransition = 3, kFitnessEquipment = 4, kTraining = 10, kEBiking = 21;
// Sub-sports that are cycling whatever the sport says: spin, indoor cycling,
// road, mountain, downhill, recumbent, cyclocross, hand cycling, track
// cycling, e-bike fitness, BMX, gravel, e-bike mountain, commuting, mixed
// surface, indoor hand cycling.
constexpr uint8_t kCyclingSubSports[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 28, 29, 46, 47, 48, 49, 88};

// Cycling of every kind is a ride, and so is a part that names no sport (or
// "generic"); a gym's bike is fitness equipment or training with a cycling
// sub-sport. A transition of a multisport file is no activity at all.
PartSport FitSport(uint8_t sport, uint8_t subSport) {
  if (sport == kTransition) return {false, "", true};
  const bool cyclingSubSport =
      std::find(std::begin(kCyclingSubSports), std::end(kCyclingSubSports), subSport) != std::end(kCyclingSubSports);
  std::string name = "sport " + std::to_string(sport);
  for (const SportName& s : kSports)
    if (s.sport == sport) name = s.name;
  if (sport == kInvalidEnum) name.clear();
  const bool ride = sport == kCycling || sport == kEBiking || sport == kGeneric || sport == kInvalidEnum ||
                    ((sport == kFitnessEquipment || sport == kTraining) && cyclingSubSport);
  return {ride, std::move(name)};
}

// The fields this reader wants, each of the one size it must have; where a
// definition has them, as offsets into its data messages (-1 where not).
enum Wanted {
  kWantTimestamp,
  kWantType,
  kWantTimeCreated,
  kWantStartTime,
  kWantSport,
  kWantSubSport,
  kWantElapsed,
  kWantTimer,
  kWantDistance,
  kWantLat,
  kWantLong,
  kWantEvent,
  kWantEventType,
  kWantFraction,
  kWantSystemTime,
  kWantSystemFraction,
  kWantCount
};
constexpr uint8_t kWantedSize[kWantCount] = {4, 1, 4, 4, 1, 1, 4, 4, 4, 4, 4, 1, 1, 2, 4, 2};

int WantedField(uint16_t global, uint8_t field) {
  if (field == kTimestamp) return kWantTimestamp;
  switch (global) {
    case kFileIdMessage: return field == kFileIdType ? kWantType : field == kTimeCreated ? kWantTimeCreated : -1;
    case kSportMessage: return field == kSportSport ? kWantSport : field == kSportSubSport ? kWantSubSport : -1;
    case kSessionMessage:
      if (field == kSessionSport) return kWantSport;
      if (field == kSessionSubSport) return kWantSubSport;
      [[fallthrough]];
    case kLapMessage:
      return field == kStartTime          ? kWantStartTime
             : field == kTotalElapsedTime ? kWantElapsed
             : field == kTotalTimerTime   ? kWantTimer
             : field == kTotalDistance    ? kWantDistance
                                          : -1;
    case kRecordMessage:
      return field == kPositionLat      ? kWantLat
             : field == kPositionLong   ? kWantLong
             : field == kRecordDistance ? kWantDistance
                                        : -1;
    case kEventMessage: return field == kEvent ? kWantEvent : field == kEventType ? kWantEventType : -1;
    case kTimestampCorrelationMessage:
      return field == kFractionalTimestamp         ? kWantFraction
             : field == kSystemTimestamp           ? kWantSystemTime
             : field == kFractionalSystemTimestamp ? kWantSystemFraction
                                                   : -1;
    default: return -1;
  }
}

struct Definition {
  bool defined = false;
  bool bigEndian = false;
  uint16_t global = 0;
  size_t size = 0;  // bytes of a data message, developer fields included
  std::array<int, kWantCount> at{};
};

[[noreturn]] void Damaged(const std::string& why) { throw ExchangeError("damaged FIT file: " + why); }

// One data message and the fields of it that are wanted.
struct Message {
  const Definition& d;
  const char* bytes;
  std::optional<uint32_t> time;  // its own timestamp, else the compressed header's

  bool Has(Wanted w) const { return d.at[w] >= 0; }
  uint32_t Get(Wanted w) const {
    const char* at = bytes + d.at[w];
    switch (kWantedSize[w]) {
      case 1: return static_cast<uint8_t>(*at);
      case 2: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        if (d.bigEndian != (std::endian::native == std::endian::big)) v = __builtin_bswap16(v);
        return v;
      }
      default: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        if (d.bigEndian != (std::endian::native == std::endian::big)) v = __builtin_bswap32(v);
        return v;
      }
    }
  }
  std::optional<uint32_t> Field(Wanted w) const { return Has(w) ? std::optional(Get(w)) : std::nullopt; }
  // A value that is there and not the invalid one of its type.
  std::optional<uint32_t> Valid(Wanted w) const {
    const std::optional<uint32_t> v = Field(w);
    const uint32_t invalid = kWantedSize[w] == 4 ? kInvalidUint32 : kWantedSize[w] == 2 ? 0xFFFF : kInvalidEnum;
    return v == invalid ? std::nullopt : v;
  }
};

void Need(std::string_view data, size_t pos, size_t n) {
  if (data.size() - pos < n) Damaged("a message runs past the end of the data");
}

// A definition message after its header byte, with developer fields or not.
Definition ReadDefinition(std::string_view data, size_t& pos, bool developer) {
  Need(data, pos, 5);
  Definition d;
  d.at.fill(-1);
  const auto architecture = static_cast<uint8_t>(data[pos + 1]);
  if (architecture > 1) Damaged("unknown architecture " + std::to_string(architecture));
  d.bigEndian = architecture == 1;
  const auto b2 = static_cast<uint8_t>(data[pos + 2]), b3 = static_cast<uint8_t>(data[pos + 3]);
  d.global = static_cast<uint16_t>(d.bigEndian ? b2 << 8 | b3 : b3 << 8 | b2);
  const auto fields = static_cast<uint8_t>(data[pos + 4]);
  pos += 5;
  Need(data, pos, 3u * fields);
  for (int f = 0; f < fields; ++f, pos += 3) {
    const auto number = static_cast<uint8_t>(data[pos]);
    const auto size = static_cast<uint8_t>(data[pos + 1]);
    const int wanted = WantedField(d.global, number);
    if (wanted >= 0 && size == kWantedSize[wanted]) d.at[static_cast<size_t>(wanted)] = static_cast<int>(d.size);
    d.size += size;
  }
  if (developer) {
    Need(data, pos, 1);
    const auto devFields = static_cast<uint8_t>(data[pos++]);
    Need(data, pos, 3u * devFields);
    for (int f = 0; f < devFields; ++f, pos += 3) d.size += static_cast<uint8_t>(data[pos + 1]);
  }
  d.defined = true;
  return d;
}

// Walks the messages of a FIT file's data: definitions kept, timestamps
// (full and compressed) followed, every data message handed on.
template <typename Handler>
void EachMessage(std::string_view data, Handler&& handle) {
  std::array<Definition, 16> definitions{};
  std::optional<uint32_t> lastTimestamp;
  size_t pos = 0;
  while (pos < data.size()) {
    const auto header = static_cast<uint8_t>(data[pos++]);
    int local;
    std::optional<uint32_t> compressedTime;
    if (header & 0x80) {
      // Compressed timestamp: five bits of seconds on top of the last full timestamp.
      const uint8_t offset = header & 0x1F;
      if (lastTimestamp) {
        uint32_t t = (*lastTimestamp & ~0x1Fu) + offset;
        if (offset < (*lastTimestamp & 0x1F)) t += 0x20;
        lastTimestamp = compressedTime = t;
      }
      local = (header >> 5) & 0x3;
    } else if (header & 0x40) {
      definitions[header & 0x0F] = ReadDefinition(data, pos, (header & 0x20) != 0);
      continue;
    } else {
      local = header & 0x0F;
    }
    const Definition& d = definitions[static_cast<size_t>(local)];
    if (!d.defined) Damaged("a data message of an undefined local type " + std::to_string(local));
    Need(data, pos, d.size);
    Message m{d, data.data() + pos, std::nullopt};
    pos += d.size;
    m.time = m.Field(kWantTimestamp);
    if (m.time == kInvalidUint32) m.time.reset();
    if (m.time)
      lastTimestamp = m.time;
    else
      m.time = compressedTime;
    handle(m);
  }
}

// A session's or a lap's times and totals, as the file gives them.
struct Summary {
  std::optional<uint32_t> start, end, elapsed, timer, distance;
  uint8_t sport = kInvalidEnum, subSport = kInvalidEnum;
};

Summary SummaryOf(const Message& m) {
  Summary s;
  s.start = m.Valid(kWantStartTime);
  s.end = m.Valid(kWantTimestamp);
  s.elapsed = m.Valid(kWantElapsed);
  s.timer = m.Valid(kWantTimer);
  s.distance = m.Valid(kWantDistance);
  s.sport = static_cast<uint8_t>(m.Field(kWantSport).value_or(kInvalidEnum));
  s.subSport = static_cast<uint8_t>(m.Field(kWantSubSport).value_or(kInvalidEnum));
  return s;
}

[[noreturn]] void NoActivity(uint32_t type) {
  for (const FileType& t : kFileTypes)
    if (t.type == type) throw NotAnActivity(std::string("the FIT file is ") + t.name + ", not an activity");
  throw NotAnActivity("the FIT file is not an activity (file type " + std::to_string(type) + ")");
}

// What a first walk over the messages finds besides the records: the file's
// type, sessions, laps, sport, and what the device's own times stand for.
struct Survey {
  std::optional<uint32_t> fileType;
  std::vector<Summary> sessions, laps;
  std::optional<Summary> sport;
  std::optional<double> correlation;  // calendar minus device seconds
  std::optional<uint32_t> timeCreated;
  std::optional<uint32_t> earliestDeviceTime;  // of a record
};

Survey SurveyOf(std::string_view data) {
  Survey s;
  EachMessage(data, [&](const Message& m) {
    switch (m.d.global) {
      case kFileIdMessage:
        if (!s.fileType) {
          s.fileType = m.Field(kWantType).value_or(kInvalidEnum);
          if (*s.fileType != kActivityFile) NoActivity(*s.fileType);
          s.timeCreated = m.Valid(kWantTimeCreated);
        }
        break;
      case kSessionMessage: s.sessions.push_back(SummaryOf(m)); break;
      case kLapMessage: s.laps.push_back(SummaryOf(m)); break;
      case kSportMessage:
        if (!s.sport) s.sport = SummaryOf(m);
        break;
      case kTimestampCorrelationMessage: {
        const std::optional<uint32_t> system = m.Valid(kWantSystemTime);
        if (!s.correlation && m.time && *m.time >= kFirstCalendarTime && system) {
          const double fraction = m.Valid(kWantFraction).value_or(0) / 32768.0;
          const double systemFraction = m.Valid(kWantSystemFraction).value_or(0) / 32768.0;
          s.correlation = (*m.time + fraction) - (*system + systemFraction);
        }
        break;
      }
      case kRecordMessage:
        if (!s.fileType) Damaged("a record before the file_id message");
        if (m.time && *m.time < kFirstCalendarTime)
          s.earliestDeviceTime = std::min(*m.time, s.earliestDeviceTime.value_or(*m.time));
        break;
      default: break;
    }
  });
  if (!s.fileType) Damaged("no file_id message");
  return s;
}

// Reads the records into the parts, once the survey has told the parts.
class RecordReader {
 public:
  RecordReader(const Survey& survey, bool anySport, bool measure) {
    if (survey.correlation) {
      deviceOffset_ = survey.correlation;
    } else if (survey.timeCreated && *survey.timeCreated >= kFirstCalendarTime && survey.earliestDeviceTime) {
      // Without a correlation, the file was made when the recording began.
      deviceOffset_ = static_cast<double>(*survey.timeCreated) - *survey.earliestDeviceTime;
    }
    if (survey.earliestDeviceTime && !deviceOffset_) throw ExchangeError("the FIT file has no calendar time");

    const auto addPart = [&](PartSport sport) {
      const bool measured = measure && !sport.transition && (anySport || sport.ride);
      parts_.emplace_back(std::move(sport), measured);
      segments_.push_back(-1);
    };
    if (survey.sessions.empty()) {
      addPart(survey.sport ? FitSport(survey.sport->sport, survey.sport->subSport) : PartSport{});
      begins_.push_back(-std::numeric_limits<double>::infinity());
    }
    for (const Summary& s : survey.sessions) {
      addPart(FitSport(s.sport, s.subSport));
      parts_.back().metres.Add(Scaled(s.distance, 100));
      parts_.back().seconds.Add(Scaled(s.timer, 1000));
      begins_.push_back(Begin(s).value_or(-std::numeric_limits<double>::infinity()));
    }
    order_.resize(parts_.size());
    for (size_t k = 0; k < order_.size(); ++k) order_[k] = k;
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return begins_[a] < begins_[b]; });
    current_ = order_.front();
    for (const Summary& lap : survey.laps) {
      std::optional<double> at = Begin(lap);
      if (!at && lap.end) at = Utc(*lap.end);
      if (at) current_ = PartAt(*at);
      parts_[current_].lapMetres.Add(Scaled(lap.distance, 100));
      parts_[current_].lapSeconds.Add(Scaled(lap.timer, 1000));
    }
    current_ = order_.front();
  }

  void Read(const Message& m) {
    if (m.d.global == kRecordMessage) {
      Record(m);
    } else if (m.d.global == kEventMessage) {
      // A stopped timer ends a segment, as a new track segment does in GPX: the
      // pause counts neither for the time nor for the length.
      if (m.Field(kWantEvent) == kTimerEvent) {
        const std::optional<uint32_t> type = m.Field(kWantEventType);
        for (const uint8_t stop : kTimerStops)
          if (type == stop) ++segment_;
      }
    }
  }

  std::vector<TrackPart>& Parts() { return parts_; }

 private:
  static std::optional<double> Scaled(std::optional<uint32_t> value, double scale) {
    return value ? std::optional(*value / scale) : std::nullopt;
  }
  // A time of the file as seconds since 1970; nothing for a device time that
  // nothing ties to the calendar.
  std::optional<double> Utc(uint32_t time) const {
    if (time >= kFirstCalendarTime) return kFitEpoch + time;
    if (deviceOffset_) return kFitEpoch + time + *deviceOffset_;
    return std::nullopt;
  }
  // Where a session or lap began: its start_time, else its end less its time.
  std::optional<double> Begin(const Summary& s) const {
    if (s.start) return Utc(*s.start);
    if (!s.end) return std::nullopt;
    const std::optional<double> end = Utc(*s.end);
    if (end && s.elapsed) return *end - *s.elapsed / 1000.0;
    if (end && s.timer) return *end - *s.timer / 1000.0;
    return std::nullopt;
  }
  // The part of the latest session begun by then; before them all, the first.
  size_t PartAt(double utc) const {
    if (order_.size() == 1) return order_[0];
    const auto after =
        std::upper_bound(order_.begin(), order_.end(), utc, [&](double t, size_t part) { return t < begins_[part]; });
    return after == order_.begin() ? order_[0] : *(after - 1);
  }

  void Record(const Message& m) {
    double utc = 0;
    const std::optional<double> time = m.time ? Utc(*m.time) : std::nullopt;
    if (time) utc = *time, current_ = PartAt(utc);
    TrackPart& part = parts_[current_];
    if (const std::optional<uint32_t> distance = m.Valid(kWantDistance)) part.recordMetres = *distance / 100.0;
    if (!time) return;  // a point without a time is not part of the ride
    if (segments_[current_] != segment_) {
      part.StartSegment();
      segments_[current_] = segment_;
    }
    const auto degrees = [](uint32_t semicircles) {
      return static_cast<int32_t>(semicircles) * (180.0 / 2147483648.0);
    };
    const std::optional<uint32_t> lat = m.Field(kWantLat), lon = m.Field(kWantLong);
    if (lat && lon && static_cast<int32_t>(*lat) != kInvalidSint32 && static_cast<int32_t>(*lon) != kInvalidSint32 &&
        degrees(*lat) >= -90 && degrees(*lat) <= 90 && degrees(*lon) >= -180 && degrees(*lon) <= 180)
      part.AddPoint(utc, degrees(*lat), degrees(*lon));
    else
      part.AddPoint(utc);
  }

  std::optional<double> deviceOffset_;
  std::vector<TrackPart> parts_;
  std::vector<double> begins_;  // of each part
  std::vector<size_t> order_;   // the parts by their beginning
  std::vector<long> segments_;  // the segment each part's last point was in
  size_t current_ = 0;          // the part of the last timed record
  long segment_ = 0;            // counts the timer's stops
};

uint32_t Little(std::string_view bytes, size_t at, size_t size) {
  uint32_t v = 0;
  for (size_t k = size; k-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
  return v;
}

// CRC-16/ARC eight bytes at a time: kCrcTables[k] is the table of a byte
// followed by k more.
constexpr std::array<std::array<uint16_t, 256>, 8> kCrcTables = [] {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    t[0][i] = static_cast<uint16_t>(crc);
  }
  for (size_t k = 1; k < 8; ++k)
    for (size_t i = 0; i < 256; ++i) t[k][i] = static_cast<uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}();

}  // namespace

bool LooksLikeFit(std::string_view bytes) {
  return bytes.size() >= 12 && static_cast<uint8_t>(bytes[0]) >= 12 && bytes.substr(8, 4) == ".FIT";
}

uint16_t FitCrc(std::string_view bytes, uint16_t crc) {
  const auto& t = kCrcTables;
  const char* p = bytes.data();
  size_t n = bytes.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    w ^= crc;
    crc =
        static_cast<uint16_t>(t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
                              t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56]);
  }
  for (; n > 0; ++p, --n) crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ static_cast<uint8_t>(*p)) & 0xFF]);
  return crc;
}

ActivityReading ReadFit(std::string_view bytes, bool anySport) {
  if (!LooksLikeFit(bytes)) throw ExchangeError("not a FIT file");
  const size_t headerSize = static_cast<uint8_t>(bytes[0]);
  const size_t dataSize = Little(bytes, 4, 4);
  const size_t whole = headerSize + dataSize + 2;
  if (bytes.size() < headerSize || bytes.size() < whole)
    throw ExchangeError("the FIT file is cut short: " + std::to_string(bytes.size()) + " of " + std::to_string(whole) +
                        " bytes");
  if (headerSize >= 14) {
    const uint16_t headerCrc = static_cast<uint16_t>(Little(bytes, 12, 2));
    if (headerCrc != 0 && headerCrc != FitCrc(bytes.substr(0, 12))) Damaged("the header's CRC does not match");
  }
  if (Little(bytes, headerSize + dataSize, 2) != FitCrc(bytes.substr(0, headerSize + dataSize)))
    Damaged("the CRC does not match");
  // A second FIT file chained after the first is not read: one file, one ride.
  const std::string_view data = bytes.substr(headerSize, dataSize);
  const Survey survey = SurveyOf(data);
  // The records are read without the geodesic first: most files have the
  // device's distance, and only where a day has none is it read again.
  for (const bool measure : {false, true}) {
    RecordReader reader(survey, anySport, measure);
    EachMessage(data, [&](const Message& m) { reader.Read(m); });
    if (std::optional<ActivityReading> reading = RidesByDay(reader.Parts(), anySport)) return *reading;
  }
  throw ExchangeError("no track point with a time");  // never: measured parts always give their rides
}

}  // namespace velomar
