/*
 * Reads ride tables from CSV and writes them as CSV or JSON, and holds the field checks that the
 * JSON reader calls too. Reading goes from CSV records to a row view whose numbers and date are
 * checked; the texts are checked later, when the view becomes a RideRow. Writing goes the other
 * way: a row's texts are first quoted or escaped for the form, then the whole row is laid into one
 * shared buffer, which goes to the stream in large pieces. A writer needs its Finish call, or the
 * buffered tail is lost. The header lines and the error messages take the column names from the
 * same list.
 */
#include "exchange/ride_table.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "base/units.h"
#include "exchange/ride_fields.h"
#include "exchange/texts.h"

namespace velomar {

std::string TablePlace::Text() const { return (json ? "ride " : "row ") + std::to_string(number); }

using namespace ride_fields;  // NOLINT: this file is their home

namespace {

// The header line: the fields' names joined by commas, `distance` in the
// distance column's place.
constexpr size_t HeaderSize(std::string_view distance) {
  // Starts from the commas between the fields: 13 fields need 12.
  size_t size = kFieldCount - 1;
  for (size_t i = 0; i < kFieldCount; ++i) size += i == kDistanceColumn ? distance.size() : kFieldNames[i].size();
  return size;
}

// `size` has to be HeaderSize of the same `distance`: a smaller one would write past the array,
// which a constant expression refuses to compile, and a larger one would leave zero bytes at the
// end of the header.
template <size_t size>
constexpr std::array<char, size> HeaderLine(std::string_view distance) {
  std::array<char, size> line{};
  size_t at = 0;
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (i > 0) line[at++] = ',';
    for (const char c : i == kDistanceColumn ? distance : kFieldNames[i]) line[at++] = c;
  }
  return line;
}

constexpr auto kMilesHeaderLine = HeaderLine<HeaderSize("miles")>("miles");
constexpr auto kKmHeaderLine = HeaderLine<HeaderSize("km")>("km");
constexpr size_t kFlushAt = 1 << 16;

// Returns the error instead of throwing it, so that RideTextRefusal can hand it to its caller. The
// column comes as a name, not an index, because "km" is not among kFieldNames.
ExchangeError FieldRefusal(TablePlace at, std::string_view column, std::string_view value, const std::string& why) {
  return ExchangeError(at.Text() + ": " + std::string(column) + " " + QuoteForMessage(value) + " " + why);
}

[[noreturn]] void BadField(TablePlace at, size_t column, std::string_view value, const std::string& why) {
  throw FieldRefusal(at, kFieldNames[column], value, why);
}

// An empty text is refused here, so callers that allow an empty part, as Decimal does around the
// point, test for that themselves.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Both limits are whole numbers; ReadMiles spells the km one into its message.
constexpr double kMostMiles = 99999999;
// The most km that are no more than kMostMiles, as a message says it.
constexpr double kMostKm = 160934398;

// A decimal number without sign or exponent; -1 when the text is none.
double Decimal(std::string_view text);

}  // namespace

int ride_fields::Whole(TablePlace row, size_t column, std::string_view text, int low, int high) {
  int value = -1;
  // Nine digits at most, so the sum below stays within an int (999999999). Leading zeros pass:
  // "007" is 7.
  if (!text.empty() && text.size() <= 9) {
    value = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') {
        value = -1;
        break;
      }
      value = value * 10 + (c - '0');
    }
  }
  // The -1 of a text that is no number falls below `low`, which is 0 or 1 in the calls here, so
  // bad text and a number out of range end in the same refusal.
  if (value < low || value > high)
    BadField(row, column, text, "is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

void ride_fields::ReadDate(TablePlace row, std::string_view text, int& year, int& month, int& day) {
  // The size test in `shaped` comes first, so substr and the indexing stay inside the text.
  const auto digits = [&](size_t at, size_t n) { return AllDigits(text.substr(at, n)); };
  const bool shaped =
      text.size() == 10 && digits(0, 4) && text[4] == '-' && digits(5, 2) && text[7] == '-' && digits(8, 2);
  if (!shaped) BadField(row, 0, text, "is not a date YYYY-MM-DD");
  // Runs after the shape check, so from_chars meets nothing but digits and its result needs no
  // test.
  const auto number = [&](size_t at, size_t n) {
    int v = 0;
    std::from_chars(text.data() + at, text.data() + at + n, v);
    return v;
  };
  year = number(0, 4), month = number(5, 2), day = number(8, 2);
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays. February gains a day in leap years: 2000-02-29
  // passes (28 + 1), 1900-02-29 does not, as 1900 divides by 100 but not by 400.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && IsLeapYear(year)))
    BadField(row, 0, text, "is not a day of the calendar");
  // Day 0 of the program's count, 1 January 1900, stands for "no date".
  if (year < 1900 || year > 2078 || (year == 1900 && month == 1 && day == 1))
    BadField(row, 0, text, "is outside 1900-01-02 to 2078-12-31");
}

namespace {

double Decimal(std::string_view text) {
  // Most distances have few digits: the integer of all of them over a power
  // of ten, both exact in a double, is the one correctly rounded quotient,
  // the very double from_chars gives.
  static constexpr double kPowers[] = {1,   10,  100,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  // Fifteen characters keep the integer below 10^15, under the 2^53 up to which a double holds
  // each integer, and the fraction at 14 digits or fewer, inside kPowers. "12.5" gives digits 125
  // and fraction 1, so 125 / 10 = 12.5.
  if (!text.empty() && text.size() <= 15) {
    uint64_t digits = 0;
    int fraction = -1;  // digits after the point; -1 before it
    bool plain = true;
    for (const char c : text) {
      if (c >= '0' && c <= '9') {
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (fraction >= 0) ++fraction;
      } else if (c == '.' && fraction < 0) {
        fraction = 0;
      } else {
        plain = false;
        break;
      }
    }
    // A lone point has no digits and would come out as 0; it goes on to the checks below, which
    // give -1. "5." and ".5" are both numbers.
    if (plain && text != ".") return static_cast<double>(digits) / kPowers[fraction < 0 ? 0 : fraction];
  }
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  double value = -1;
  // Longer texts, and those the loop gave up on, are checked here because from_chars alone would
  // take an exponent or stop quietly at the first odd character. At least one side of the point
  // needs digits.
  const bool decimal = (AllDigits(whole) || (whole.empty() && !fraction.empty())) &&
                       (point == std::string_view::npos || fraction.empty() || AllDigits(fraction));
  // from_chars leaves `value` alone when the number is out of a double's range, so a text of 400
  // nines stays -1 and is refused.
  if (decimal) std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

double ride_fields::ReadMiles(TablePlace row, std::string_view text, bool km) {
  // -1 for a text that is no number; the range checks below turn it into a refusal, in km by
  // testing `value` itself and not the converted miles.
  const double value = Decimal(text);
  if (!km) {
    if (!(value >= 0 && value <= kMostMiles)) BadField(row, 2, text, "is not a distance from 0 to 99999999");
    return value;
  }
  double miles = MilesFromKm(value);
  // The most km an export writes make a hair more than the most miles, which
  // they are as stored.
  if (miles > kMostMiles && miles < kMostMiles + 1 && DoubleToReal6(miles) == DoubleToReal6(kMostMiles))
    miles = kMostMiles;
  if (!(value >= 0 && miles <= kMostMiles))
    throw FieldRefusal(row, "km", text, "is not a distance from 0 to " + std::to_string(static_cast<long>(kMostKm)));
  return miles;
}

std::optional<int> ride_fields::ReadOptional(TablePlace row, size_t column, std::string_view text, int high) {
  // Empty means not entered, while a written "0" is refused by the lower bound of 1.
  if (text.empty()) return std::nullopt;
  return Whole(row, column, text, 1, high);
}

namespace {

// The numbers of a ride's bytes (hours, minutes, pulse) by table; others by to_chars.
struct SmallNumber {
  // Not zero-terminated; `size` tells how many of the three count.
  char digits[3];
  uint8_t size;
};
// Built at compile time, leading digit first: 7 is "7", 40 is "40", and 105 keeps its middle zero
// because the second test looks at n, not at the digit.
constexpr std::array<SmallNumber, 256> kSmallNumbers = [] {
  std::array<SmallNumber, 256> numbers{};
  for (int n = 0; n < 256; ++n) {
    SmallNumber& s = numbers[static_cast<size_t>(n)];
    if (n >= 100) s.digits[s.size++] = static_cast<char>('0' + n / 100);
    if (n >= 10) s.digits[s.size++] = static_cast<char>('0' + n / 10 % 10);
    s.digits[s.size++] = static_cast<char>('0' + n % 10);
  }
  return numbers;
}();

// Returns the end of the number, but may write up to two bytes beyond it, which the next field
// overwrites. A caller must have reserved at least three bytes here, or twelve for larger values
// such as a weight of 300.
char* PutNumber(char* at, int value) {
  if (value >= 0 && value < 256) {
    const SmallNumber& n = kSmallNumbers[static_cast<size_t>(value)];
    std::memcpy(at, n.digits, 3);  // the room always has the bytes past it
    return at + n.size;
  }
  // Twelve bytes hold any int: the longest, -2147483648, takes eleven.
  return std::to_chars(at, at + 12, value).ptr;
}

// Most fields are a few bytes long: copied by two overlapping moves of fixed
// size rather than a call of memcpy each.
char* Put(char* at, std::string_view text) {
  const char* from = text.data();
  const size_t n = text.size();
  // A date of 10 bytes is copied as bytes 0 to 7 and then 2 to 9; the six in the middle are
  // written twice with the same values. Unlike PutNumber, this writes exactly n bytes.
  if (n >= 8 && n <= 16) {
    std::memcpy(at, from, 8);
    std::memcpy(at + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(at, from, 4);
    std::memcpy(at + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) at[i] = from[i];
  } else {
    std::memcpy(at, from, n);
  }
  return at + n;
}

char* PutOptional(char* at, const std::optional<int>& value, std::string_view none) {
  return value ? PutNumber(at, *value) : Put(at, none);
}

// The fixed part of a row is under this many bytes in either form, numbers included.
constexpr size_t kRowFrame = 256;

// Counts the parts of a row whose length varies. They must already be quoted or escaped, since
// that lengthens them; keys, separators and numbers are covered by kRowFrame.
size_t TextBytes(const WrittenRide& ride) {
  size_t n = ride.date.size() + ride.distance.size();
  for (const std::string_view text : ride.texts) n += text.size();
  return n;
}

// The RideRow's own texts in the form `Text` gives, for the writers' Add of a
// row; `room` keeps its strings' room from row to row.
template <class Writer>
WrittenRide WrittenFromRow(const RideRow& row, std::string_view milesText, std::string (&room)[kRideTextCount],
                           char (&date)[10]) {
  // The result holds views into `date`, `room` and milesText, so it is good only while those stand
  // unchanged; the writers use it up before their next row.
  WrittenRide ride;
  RideDateText(row.year, row.month, row.day, date);
  ride.date = std::string_view(date, sizeof date);
  ride.distance = milesText;
  ride.hours = row.hours;
  ride.minutes = row.minutes;
  for (int t = 0; t < kRideTextCount; ++t) {
    Writer::AppendText(row.texts[t], room[t]);
    ride.texts[t] = room[t];
  }
  ride.weight = row.weight;
  ride.pulse = row.pulse;
  return ride;
}

}  // namespace

// The size is given explicitly because the array has no zero at its end.
constexpr std::string_view kRideTableHeader(kMilesHeaderLine.data(), kMilesHeaderLine.size());
constexpr std::string_view kRideTableHeaderKm(kKmHeaderLine.data(), kKmHeaderLine.size());

namespace {

// Reads the header record (a tool that quotes every field quotes it too);
// false when it is not a ride table's. `km` tells which distance column it has.
bool ReadHeader(CsvRecords& records, std::vector<std::string_view>& fields, bool& km) {
  try {
    records.Next(1, fields);
  } catch (const ExchangeError&) {
    return false;
  }
  if (fields.size() != kFieldCount) return false;
  for (size_t i = 0; i < kFieldCount; ++i)
    if (fields[i] != kFieldNames[i] && !(i == kDistanceColumn && fields[i] == "km")) return false;
  km = fields[kDistanceColumn] == "km";
  return true;
}

}  // namespace

bool StartsWithRideTableHeader(std::string_view bytes) {
  // The header is short: a quoted field that runs on is no header.
  CsvRecords records(WithoutByteOrderMark(bytes).substr(0, 4 * kRideTableHeader.size()));
  std::vector<std::string_view> fields;
  bool km = false;
  return ReadHeader(records, fields, km);
}

RideTableReader::RideTableReader(std::string_view bytes) : records_(WithoutByteOrderMark(bytes)) {
  if (!ReadHeader(records_, fields_, km_))
    throw ExchangeError("row 1: the header is not " + std::string(kRideTableHeader));
}

// Reads a piece of a table without its header, so the caller says which distance column it has.
// Next counts before it reads, hence the minus one: with firstRow 500 the first record is row 500.
RideTableReader::RideTableReader(std::string_view piece, bool km, int firstRow)
    : records_(piece), row_(firstRow - 1), km_(km) {}

bool RideTableReader::Next(RideRowView& ride) {
  for (;;) {
    if (records_.AtEnd()) return false;
    // The count goes up for blank lines too, so the row numbers in messages keep matching the
    // table's records.
    records_.Next(++row_, fields_);
    if (fields_.size() == 1 && fields_[0].empty()) continue;  // a blank line holds no ride
    break;
  }
  if (fields_.size() != kFieldCount)
    throw ExchangeError("row " + std::to_string(row_) + ": " + std::to_string(fields_.size()) +
                        " fields where the header has " + std::to_string(kFieldCount));
  ride.row = row_;
  ReadDate(row_, fields_[0], ride.year, ride.month, ride.day);
  ride.miles = ReadMiles(row_, fields_[kDistanceColumn], km_);
  ride.hours = Whole(row_, 3, fields_[3], 0, 24);
  ride.minutes = Whole(row_, 4, fields_[4], 0, 59);
  // The texts are passed on as they stand in the record, unchecked; CheckedRow or RideTextRefusal
  // is for the caller to use.
  for (int t = 0; t < kRideTextCount; ++t) ride.texts[t] = fields_[kTextColumns[t]];
  ride.weight = ReadOptional(row_, 11, fields_[11], 999);
  ride.pulse = ReadOptional(row_, 12, fields_[12], 255);
  return true;
}

// `t` counts the texts, not the columns; kTextColumns leads from one to the other, so text 1 is
// named after column 5.
ExchangeError RideTextRefusal(TablePlace row, int t, std::string_view text) {
  return FieldRefusal(row, kFieldNames[kTextColumns[t]], text, "is not UTF-8 that code page 437 can hold");
}

RideRow ride_fields::CheckedRow(const RideRowView& view) {
  RideRow ride;
  ride.year = view.year, ride.month = view.month, ride.day = view.day;
  ride.miles = view.miles;
  ride.hours = view.hours, ride.minutes = view.minutes;
  for (int t = 0; t < kRideTextCount; ++t) {
    // The conversion is only a test and its result is dropped: the row keeps the UTF-8 text.
    if (!Utf8ToCp437(view.texts[t])) throw RideTextRefusal(TablePlace(view.row, view.json), t, view.texts[t]);
    ride.texts[t] = view.texts[t];
  }
  ride.weight = view.weight, ride.pulse = view.pulse;
  ride.row = view.row;
  return ride;
}

// All or nothing: the first bad row throws, and the rows read before it are dropped.
std::vector<RideRow> ReadRideCsv(std::string_view bytes) {
  RideTableReader reader(bytes);
  std::vector<RideRow> rides;
  RideRowView view;
  while (reader.Next(view)) rides.push_back(CheckedRow(view));
  return rides;
}

// After FlushWhenFull fewer than kFlushAt bytes are in use, so the extra 1024 take a usual row
// without an early flush or a larger buffer.
RideTableBuffer::RideTableBuffer(std::ostream& out) : out_(out), buffer_(kFlushAt + kRowFrame * 4) {}

// A writer destroyed without Finish was abandoned (a failure is under way):
// what it holds is not written, so nothing can throw here.
RideTableBuffer::~RideTableBuffer() = default;

// Gives a place for `bytes` more bytes but does not count them; the writer reports where it ended
// through Used. The pointer holds only until the next Room, which may flush or reallocate.
char* RideTableBuffer::Room(size_t bytes) {
  if (buffer_.size() - used_ < bytes) {
    Flush();
    // A single row larger than the whole buffer makes it grow; the flush before has emptied it, so
    // the row starts at the front.
    if (buffer_.size() < bytes) buffer_.resize(bytes);
  }
  return buffer_.data() + used_;
}

void RideTableBuffer::Append(std::string_view text) { Used(Put(Room(text.size()), text)); }

void RideTableBuffer::FlushWhenFull() {
  if (used_ >= kFlushAt) Flush();
}

// Empties the buffer into the stream, then has the stream pass on what it holds itself.
void RideTableBuffer::Close() {
  Flush();
  out_.flush();
}

void RideTableBuffer::Flush() {
  if (used_ == 0) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

// Writes exactly ten bytes and no terminating zero. Parts are padded to two digits, and the year
// goes as two pairs: 1987 as 19 and 87, March as 03.
void RideDateText(int year, int month, int day, char out[10]) {
  const auto two = [&](int at, int value) {
    out[at] = static_cast<char>('0' + value / 10 % 10);
    out[at + 1] = static_cast<char>('0' + value % 10);
  };
  two(0, year / 100);
  two(2, year % 100);
  out[4] = '-';
  two(5, month);
  out[7] = '-';
  two(8, day);
}

// The header goes in at once, so a table of no rides still has one.
RideCsvWriter::RideCsvWriter(std::ostream& out, DistanceUnit unit) : RideTableBuffer(out) {
  Append(unit == DistanceUnit::Km ? kRideTableHeaderKm : kRideTableHeader);
  Append("\r\n");
}

// Replaces what `out` held, despite the name, and keeps its capacity for the next row. Only a text
// with a comma, quote or line break is quoted, with inner quotes doubled: a"b becomes "a""b".
void RideCsvWriter::AppendText(std::string_view text, std::string& out) {
  out.clear();
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

std::string RideCsvWriter::Text(std::string_view utf8) {
  std::string out;
  AppendText(utf8, out);
  return out;
}

// Texts and distance are copied as they are, so they must come in the form AppendText gives and in
// the header's unit. Room is taken once for the whole row, and the puts after it check nothing: a
// longer fixed part needs a larger kRowFrame.
void RideCsvWriter::Add(const WrittenRide& ride) {
  char* at = Room(kRowFrame + TextBytes(ride));
  at = Put(at, ride.date);
  *at++ = ',';
  at = Put(at, ride.texts[kBikeText]);
  *at++ = ',';
  at = Put(at, ride.distance);
  *at++ = ',';
  at = PutNumber(at, ride.hours);
  *at++ = ',';
  at = PutNumber(at, ride.minutes);
  // The bike went out before the distance, in its column; the other texts follow the minutes here.
  // The order must stay that of kFieldNames, by which the reader tells the columns.
  for (int t = kStartText; t < kRideTextCount; ++t) {
    *at++ = ',';
    at = Put(at, ride.texts[t]);
  }
  *at++ = ',';
  // An empty field is what ReadOptional reads back as not entered.
  at = PutOptional(at, ride.weight, "");
  *at++ = ',';
  at = PutOptional(at, ride.pulse, "");
  *at++ = '\r';
  *at++ = '\n';
  Used(at);
  FlushWhenFull();
}

void RideCsvWriter::Add(const RideRow& row, std::string_view milesText) {
  char date[10];
  Add(WrittenFromRow<RideCsvWriter>(row, milesText, texts_, date));
}

void RideCsvWriter::Finish() { Close(); }

// The key carries its leading comma because it directly follows the bike's text in Add.
RideJsonWriter::RideJsonWriter(std::ostream& out, DistanceUnit unit)
    : RideTableBuffer(out), distanceKey_(unit == DistanceUnit::Km ? ",\"km\":" : ",\"miles\":") {
  Append("[");
}

// A JSON string: quote, backslash and control characters escaped; the texts
// are UTF-8 already.
void RideJsonWriter::AppendText(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.clear();
  out.push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, or the bytes of a UTF-8 character from 0x80 up could be negative where char is
    // signed and be taken for control characters.
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

std::string RideJsonWriter::Text(std::string_view utf8) {
  std::string out;
  AppendText(utf8, out);
  return out;
}

void RideJsonWriter::Add(const WrittenRide& ride) {
  char* at = Room(kRowFrame + TextBytes(ride));
  // The comma goes before each ride but the first, so none is left hanging before the closing
  // bracket.
  at = Put(at, count_++ ? ",\n{\"date\":\"" : "\n{\"date\":\"");
  at = Put(at, ride.date);
  at = Put(at, "\",\"");
  at = Put(at, kFieldNames[kTextColumns[kBikeText]]);
  at = Put(at, "\":");
  at = Put(at, ride.texts[kBikeText]);
  at = Put(at, distanceKey_);
  // Written without quotes, as a JSON number, so the caller's text must be a valid one.
  at = Put(at, ride.distance);
  at = Put(at, ",\"hours\":");
  at = PutNumber(at, ride.hours);
  at = Put(at, ",\"minutes\":");
  at = PutNumber(at, ride.minutes);
  for (int t = kStartText; t < kRideTextCount; ++t) {
    *at++ = ',';
    *at++ = '"';
    at = Put(at, kFieldNames[kTextColumns[t]]);
    *at++ = '"';
    *at++ = ':';
    at = Put(at, ride.texts[t]);
  }
  at = Put(at, ",\"weight\":");
  // null stands for not entered; the key is written all the same, since the JSON reader refuses a
  // ride that lacks one.
  at = PutOptional(at, ride.weight, "null");
  at = Put(at, ",\"pulse\":");
  at = PutOptional(at, ride.pulse, "null");
  *at++ = '}';
  Used(at);
  FlushWhenFull();
}

void RideJsonWriter::Add(const RideRow& row, std::string_view milesText) {
  char date[10];
  Add(WrittenFromRow<RideJsonWriter>(row, milesText, texts_, date));
}

void RideJsonWriter::Finish() {
  // With no rides the output is "[]" and a line feed; otherwise the bracket gets its own line.
  // Until this is called the array is not closed.
  Append(count_ ? "\n]\n" : "]\n");
  Close();
}

}  // namespace velomar
