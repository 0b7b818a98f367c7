#include "exchange/ride_json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <string>

#include "exchange/csv_records.h"
#include "exchange/ride_fields.h"

namespace velomar {

using namespace ride_fields;  // NOLINT: the fields' names and checks

namespace {

using Json = nlohmann::json;

// What a key of a ride holds, as the SAX parser hands it over.
enum class ValueKind { None, Text, Number, Null, Other };

// Keys of a ride: the table's fields, and `km` for the distance.
constexpr size_t kKmKey = kFieldCount;

size_t KeyOf(std::string_view key) {
  for (size_t i = 0; i < kFieldCount; ++i)
    if (key == kFieldNames[i]) return i;
  return key == "km" ? kKmKey : std::string_view::npos;
}

// A SAX handler (nlohmann's streaming interface): one ride's values at a
// time, never a tree of the whole file. With `probe` it stops after the first
// ride, telling only whether its keys are a ride's.
class RideJsonHandler {
 public:
  RideJsonHandler(const std::function<void(const RideRowView&)>* take, bool probe) : take_(take), probe_(probe) {}

  bool null() { return Value(ValueKind::Null, {}); }
  bool boolean(bool) { return Value(ValueKind::Other, {}); }
  bool number_integer(Json::number_integer_t value) { return Number(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Number(value); }
  // The number's own text, so it is read as a CSV field's is, to the same stored value.
  bool number_float(Json::number_float_t, const Json::string_t& text) { return Value(ValueKind::Number, text); }
  bool string(Json::string_t& text) { return Value(ValueKind::Text, text); }
  bool binary(Json::binary_t&) { return Value(ValueKind::Other, {}); }
  bool start_object(size_t) {
    if (depth_ == 2) return Fail(Where() + ": " + WrongKind(key_));
    if (depth_ != 1) return Fail("not a JSON array of rides");
    depth_ = 2;
    ++ride_;
    for (ValueKind& kind : kinds_) kind = ValueKind::None;
    key_ = std::string_view::npos;
    return true;
  }
  bool key(Json::string_t& key) {
    key_ = KeyOf(key);
    if (key_ == std::string_view::npos) return Fail(Where() + ": " + QuoteForMessage(key) + " is not a key of a ride");
    if (Seen(key_)) return Fail(Where() + ": " + QuoteForMessage(key) + " twice");
    if (IsDistance(key_) && (Seen(kDistanceColumn) || Seen(kKmKey))) return Fail(Where() + ": both miles and km");
    return true;
  }
  bool end_object() {
    if (depth_ != 2) return Fail("not a JSON array of rides");
    depth_ = 1;
    for (size_t i = 0; i < kFieldCount; ++i)
      if (!Seen(i) && !(i == kDistanceColumn && Seen(kKmKey)))
        return Fail(Where() + ": no \"" + std::string(kFieldNames[i]) + "\"");
    if (probe_) {
      probed_ = true;
      return false;  // the first ride's keys are all detection asks of
    }
    Take();
    return true;
  }
  bool start_array(size_t) {
    if (depth_ == 2) return Fail(Where() + ": " + WrongKind(key_));
    if (depth_ != 0) return Fail(Where(ride_ + 1) + " is not an object");
    depth_ = 1;
    return true;
  }
  bool end_array() {
    depth_ = 0;
    return true;
  }
  bool parse_error(size_t at, const std::string&, const nlohmann::detail::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 7: syntax error ..."
    // (its last token left out: it may hold any bytes).
    std::string what = e.what();
    if (const size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    if (const size_t token = what.find("; last read"); token != std::string::npos) what.resize(token);
    for (char& c : what)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return Fail("damaged JSON at byte " + std::to_string(at) + ": " + what);
  }

  bool Probed() const { return probed_; }
  const std::string& Failure() const { return failure_; }

 private:
  bool IsDistance(size_t key) const { return key == kDistanceColumn || key == kKmKey; }
  bool Seen(size_t key) const { return kinds_[key] != ValueKind::None; }
  std::string Where() const { return TablePlace(ride_, true).Text(); }
  bool Fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
    return false;
  }

  template <class Integer>
  bool Number(Integer value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return Value(ValueKind::Number, std::string_view(text, static_cast<size_t>(end - text)));
  }

  bool Value(ValueKind kind, std::string_view text) {
    if (depth_ != 2) return Fail(depth_ == 1 ? Where(ride_ + 1) + " is not an object" : "not a JSON array of rides");
    kinds_[key_] = kind;
    values_[key_].assign(text);
    return true;
  }
  std::string Where(int ride) const { return TablePlace(ride, true).Text(); }

  // The texts (the date and the attributes) are strings, the rest numbers;
  // weight and pulse are null when not entered.
  static bool IsNumber(size_t key) {
    return key == kDistanceColumn || key == kKmKey || key == kHoursColumn || key == kMinutesColumn ||
           key == kWeightColumn || key == kPulseColumn;
  }
  static std::string WrongKind(size_t key) {
    const std::string name(key == kKmKey ? "km" : kFieldNames[key]);
    if (!IsNumber(key)) return name + " is not a text";
    return name + (key == kWeightColumn || key == kPulseColumn ? " is not a number or null" : " is not a number");
  }

  // A value of the kind the field takes, else the refusal naming it.
  std::string_view Of(size_t key) const {
    const ValueKind kind = kinds_[key];
    if (kind == (IsNumber(key) ? ValueKind::Number : ValueKind::Text)) return values_[key];
    if (kind == ValueKind::Null && (key == kWeightColumn || key == kPulseColumn)) return {};
    throw ExchangeError(Where() + ": " + WrongKind(key));
  }

  void Take() {
    const TablePlace at(ride_, true);
    RideRowView& row = row_;
    row.row = ride_;
    row.json = true;
    ReadDate(at, Of(0), row.year, row.month, row.day);
    const bool km = Seen(kKmKey);
    row.miles = ReadMiles(at, Of(km ? kKmKey : kDistanceColumn), km);
    row.hours = Whole(at, kHoursColumn, Of(kHoursColumn), 0, 24);
    row.minutes = Whole(at, kMinutesColumn, Of(kMinutesColumn), 0, 59);
    for (int t = 0; t < kRideTextCount; ++t) row.texts[t] = Of(kTextColumns[t]);
    row.weight = ReadOptional(at, kWeightColumn, Of(kWeightColumn), 999);
    row.pulse = ReadOptional(at, kPulseColumn, Of(kPulseColumn), 255);
    (*take_)(row);
  }

  const std::function<void(const RideRowView&)>* take_;
  bool probe_;
  bool probed_ = false;
  int depth_ = 0;  // 0 outside the array, 1 in it, 2 in a ride
  int ride_ = 0;
  size_t key_ = std::string_view::npos;
  ValueKind kinds_[kFieldCount + 1] = {};
  std::string values_[kFieldCount + 1];
  RideRowView row_;
  std::string failure_;
};

std::string_view Trimmed(std::string_view bytes) {
  bytes = WithoutByteOrderMark(bytes);
  const size_t first = bytes.find_first_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string_view() : bytes.substr(first);
}

}  // namespace

bool IsEmptyJsonArray(std::string_view bytes) {
  const std::string_view json = Trimmed(bytes);
  if (!json.starts_with('[')) return false;
  const std::string_view rest = Trimmed(json.substr(1));
  return rest.starts_with(']') && Trimmed(rest.substr(1)).empty();
}

bool StartsWithRideJson(std::string_view bytes) {
  const std::string_view json = Trimmed(bytes);
  if (!json.starts_with('[')) return false;
  if (IsEmptyJsonArray(json)) return true;
  RideJsonHandler probe(nullptr, true);
  Json::sax_parse(json.begin(), json.end(), &probe);
  return probe.Probed();
}

void ReadRideJson(std::string_view bytes, const std::function<void(const RideRowView&)>& take) {
  const std::string_view json = WithoutByteOrderMark(bytes);
  // The parser ends its input at a zero byte, which JSON never holds: what
  // follows one would be left unread.
  if (const size_t zero = json.find('\0'); zero != std::string_view::npos)
    throw ExchangeError("damaged JSON at byte " + std::to_string(zero + 1) + ": a zero byte");
  RideJsonHandler handler(&take, false);
  if (!Json::sax_parse(json.begin(), json.end(), &handler))
    throw ExchangeError(handler.Failure().empty() ? "damaged JSON" : handler.Failure());
}

std::vector<RideRow> ReadRideJsonRows(std::string_view bytes) {
  std::vector<RideRow> rows;
  ReadRideJson(bytes, [&](const RideRowView& view) { rows.push_back(CheckedRow(view)); });
  return rows;
}

}  // namespace velomar
