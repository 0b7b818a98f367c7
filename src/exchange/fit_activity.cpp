#include "exchange/fit_activity.h"

#include <array>
#include <optional>
#include <string>

#include "exchange/track.h"

namespace velomar {

namespace {

// Global message numbers and field numbers of the FIT profile.
constexpr uint16_t kFileIdMessage = 0, kSessionMessage = 18, kLapMessage = 19, kRecordMessage = 20, kEventMessage = 21;
constexpr uint8_t kFileIdType = 0;
constexpr uint8_t kTotalTimerTime = 8, kTotalDistance = 9;  // the same numbers in session and lap
constexpr uint8_t kPositionLat = 0, kPositionLong = 1, kRecordDistance = 5;
constexpr uint8_t kEvent = 0, kEventType = 1;
constexpr uint8_t kTimerEvent = 0;
// Event types that stop the timer: stop, stop_all, stop_disable, stop_disable_all.
constexpr uint8_t kTimerStops[] = {1, 4, 8, 9};
constexpr uint8_t kTimestamp = 253;
constexpr uint8_t kActivityFile = 4;
// FIT counts seconds from 1989-12-31 00:00 UTC.
constexpr double kFitEpoch = 631065600;
constexpr uint32_t kInvalidUint32 = 0xFFFFFFFF;
constexpr int32_t kInvalidSint32 = 0x7FFFFFFF;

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

// Where the fields this reader wants stand in a data message, as offsets
// into the message; -1 where a definition lacks one or gives it another size.
enum Wanted {
  kWantTimestamp,
  kWantType,
  kWantTimer,
  kWantDistance,
  kWantLat,
  kWantLong,
  kWantEvent,
  kWantEventType,
  kWantCount
};

struct Definition {
  bool defined = false;
  bool bigEndian = false;
  uint16_t global = 0;
  size_t size = 0;  // bytes of a data message, developer fields included
  std::array<int, kWantCount> at{};
};

[[noreturn]] void Damaged(const std::string& why) { throw ExchangeError("damaged FIT file: " + why); }

// The wanted field a definition's field is, and the size it must have.
int WantedField(uint16_t global, uint8_t field, size_t& size) {
  size = 4;
  if (field == kTimestamp) return kWantTimestamp;
  switch (global) {
    case kFileIdMessage: size = 1; return field == kFileIdType ? kWantType : -1;
    case kSessionMessage:
    case kLapMessage: return field == kTotalTimerTime ? kWantTimer : field == kTotalDistance ? kWantDistance : -1;
    case kRecordMessage:
      return field == kPositionLat      ? kWantLat
             : field == kPositionLong   ? kWantLong
             : field == kRecordDistance ? kWantDistance
                                        : -1;
    case kEventMessage: size = 1; return field == kEvent ? kWantEvent : field == kEventType ? kWantEventType : -1;
    default: return -1;
  }
}

class FitDecoder {
 public:
  explicit FitDecoder(std::string_view data) : data_(data) {}

  Activity Decode() {
    while (pos_ < data_.size()) {
      const uint8_t header = Byte();
      if (header & 0x80) {
        // Compressed timestamp: five bits of seconds on top of the last full timestamp.
        const uint8_t offset = header & 0x1F;
        std::optional<uint32_t> time;
        if (lastTimestamp_) {
          uint32_t t = (*lastTimestamp_ & ~0x1Fu) + offset;
          if (offset < (*lastTimestamp_ & 0x1F)) t += 0x20;
          lastTimestamp_ = t;
          time = t;
        }
        Data((header >> 5) & 0x3, time);
      } else if (header & 0x40) {
        Define(header & 0x0F, (header & 0x20) != 0);
      } else {
        Data(header & 0x0F, std::nullopt);
      }
    }
    if (!fileType_) Damaged("no file_id message");
    std::optional<double> metres = sessionMetres_.Whole();
    if (!metres) metres = lapMetres_.Whole();
    if (!metres) metres = recordMetres_;
    std::optional<double> seconds = sessionSeconds_.Whole();
    if (!seconds) seconds = lapSeconds_.Whole();
    return track_.Finish(metres, seconds);
  }

 private:
  uint8_t Byte() {
    Need(1);
    return static_cast<uint8_t>(data_[pos_++]);
  }
  void Need(size_t n) const {
    if (data_.size() - pos_ < n) Damaged("a message runs past the end of the data");
  }
  uint32_t Read(size_t at, size_t size, bool bigEndian) const {
    uint32_t v = 0;
    for (size_t k = 0; k < size; ++k) {
      const auto b = static_cast<uint8_t>(data_[at + (bigEndian ? k : size - 1 - k)]);
      v = (v << 8) | b;
    }
    return v;
  }

  void Define(int local, bool developer) {
    Need(5);
    Definition d;
    d.at.fill(-1);
    const uint8_t architecture = static_cast<uint8_t>(data_[pos_ + 1]);
    if (architecture > 1) Damaged("unknown architecture " + std::to_string(architecture));
    d.bigEndian = architecture == 1;
    d.global = static_cast<uint16_t>(Read(pos_ + 2, 2, d.bigEndian));
    const uint8_t fields = static_cast<uint8_t>(data_[pos_ + 4]);
    pos_ += 5;
    Need(3u * fields);
    for (int f = 0; f < fields; ++f, pos_ += 3) {
      const auto number = static_cast<uint8_t>(data_[pos_]);
      const auto size = static_cast<uint8_t>(data_[pos_ + 1]);
      size_t wantedSize;
      const int wanted = WantedField(d.global, number, wantedSize);
      if (wanted >= 0 && size == wantedSize) d.at[static_cast<size_t>(wanted)] = static_cast<int>(d.size);
      d.size += size;
    }
    if (developer) {
      const uint8_t devFields = Byte();
      Need(3u * devFields);
      for (int f = 0; f < devFields; ++f, pos_ += 3) d.size += static_cast<uint8_t>(data_[pos_ + 1]);
    }
    d.defined = true;
    definitions_[static_cast<size_t>(local)] = d;
  }

  void Data(int local, std::optional<uint32_t> compressedTime) {
    const Definition& d = definitions_[static_cast<size_t>(local)];
    if (!d.defined) Damaged("a data message of an undefined local type " + std::to_string(local));
    Need(d.size);
    const size_t at = pos_;
    pos_ += d.size;
    const auto field = [&](Wanted w) -> std::optional<uint32_t> {
      if (d.at[w] < 0) return std::nullopt;
      const bool oneByte = w == kWantType || w == kWantEvent || w == kWantEventType;
      return Read(at + static_cast<size_t>(d.at[w]), oneByte ? 1 : 4, d.bigEndian);
    };
    std::optional<uint32_t> time = field(kWantTimestamp);
    if (time == kInvalidUint32) time.reset();
    if (time)
      lastTimestamp_ = time;
    else
      time = compressedTime;

    switch (d.global) {
      case kFileIdMessage:
        if (!fileType_) {
          const std::optional<uint32_t> type = field(kWantType);
          fileType_ = type.value_or(0xFF);
          if (*fileType_ != kActivityFile) NotAnActivity(*fileType_);
        }
        break;
      case kSessionMessage:
      case kLapMessage: {
        const bool session = d.global == kSessionMessage;
        (session ? sessionMetres_ : lapMetres_).Add(field(kWantDistance), 100);
        (session ? sessionSeconds_ : lapSeconds_).Add(field(kWantTimer), 1000);
        break;
      }
      case kRecordMessage: Record(time, field(kWantLat), field(kWantLong), field(kWantDistance)); break;
      case kEventMessage:
        // A stopped timer ends a segment, as a new track segment does in GPX: the
        // pause counts neither for the time nor for the length.
        if (field(kWantEvent) == kTimerEvent) {
          const std::optional<uint32_t> type = field(kWantEventType);
          for (const uint8_t stop : kTimerStops)
            if (type == stop) track_.StartSegment();
        }
        break;
      default: break;
    }
  }

  // The sum of a value over all sessions or all laps, taken only where every
  // one of them has it: a sum over some laps would pass for the whole ride.
  struct Total {
    double sum = 0;
    int messages = 0, valid = 0;
    void Add(std::optional<uint32_t> value, double scale) {
      ++messages;
      if (value && *value != kInvalidUint32) sum += *value / scale, ++valid;
    }
    std::optional<double> Whole() const {
      return messages > 0 && valid == messages ? std::optional(sum) : std::nullopt;
    }
  };

  void Record(std::optional<uint32_t> time, std::optional<uint32_t> lat, std::optional<uint32_t> lon,
              std::optional<uint32_t> distance) {
    if (!fileType_) Damaged("a record before the file_id message");
    if (distance && *distance != kInvalidUint32) recordMetres_ = *distance / 100.0;
    if (!time) return;  // a point without a time is not part of the ride
    const double utc = kFitEpoch + *time;
    const auto degrees = [](uint32_t semicircles) {
      return static_cast<int32_t>(semicircles) * (180.0 / 2147483648.0);
    };
    if (lat && lon && static_cast<int32_t>(*lat) != kInvalidSint32 && static_cast<int32_t>(*lon) != kInvalidSint32 &&
        degrees(*lat) >= -90 && degrees(*lat) <= 90 && degrees(*lon) >= -180 && degrees(*lon) <= 180)
      track_.AddPoint(utc, degrees(*lat), degrees(*lon));
    else
      track_.AddPoint(utc);
  }

  [[noreturn]] static void NotAnActivity(uint32_t type) {
    for (const FileType& t : kFileTypes)
      if (t.type == type) throw ExchangeError(std::string("the FIT file is ") + t.name + ", not an activity");
    throw ExchangeError("the FIT file is not an activity (file type " + std::to_string(type) + ")");
  }

  std::string_view data_;
  size_t pos_ = 0;
  std::array<Definition, 16> definitions_{};
  std::optional<uint32_t> lastTimestamp_;
  std::optional<uint32_t> fileType_;
  Total sessionMetres_, sessionSeconds_, lapMetres_, lapSeconds_;
  std::optional<double> recordMetres_;  // the last record's, the distance so far
  TrackSum track_;
};

uint32_t Little(std::string_view bytes, size_t at, size_t size) {
  uint32_t v = 0;
  for (size_t k = size; k-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
  return v;
}

}  // namespace

bool LooksLikeFit(std::string_view bytes) {
  return bytes.size() >= 12 && static_cast<uint8_t>(bytes[0]) >= 12 && bytes.substr(8, 4) == ".FIT";
}

uint16_t FitCrc(std::string_view bytes, uint16_t crc) {
  static constexpr uint16_t kTable[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                          0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    uint16_t t = kTable[crc & 0xF];
    crc = static_cast<uint16_t>(((crc >> 4) & 0x0FFF) ^ t ^ kTable[b & 0xF]);
    t = kTable[crc & 0xF];
    crc = static_cast<uint16_t>(((crc >> 4) & 0x0FFF) ^ t ^ kTable[(b >> 4) & 0xF]);
  }
  return crc;
}

Activity ReadFit(std::string_view bytes) {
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
  return FitDecoder(bytes.substr(headerSize, dataSize)).Decode();
}

}  // namespace velomar
