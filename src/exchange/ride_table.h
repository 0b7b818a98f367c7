// The ride table: every stored ride as one row of CSV (RFC 4180, UTF-8) or one
// object of a JSON array, for spreadsheets and scripts, and CSV read back in.
#pragma once
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/list_kinds.h"
#include "base/units.h"
#include "exchange/csv_records.h"
#include "exchange/exchange_error.h"

namespace velomar {

// The header line of a ride table, and the keys of the JSON objects: date,
// bike, miles, hours, minutes, the other lists' columns (base/list_kinds.h) in
// list order, weight, pulse.
extern const std::string_view kRideTableHeader;

// The texts of a row, one a list, in list order.
enum RideText { kBikeText, kStartText, kFinishText, kRouteText, kWeatherText, kUser1Text, kUser2Text };
inline constexpr int kRideTextCount = static_cast<int>(std::size(kAllLists));
constexpr RideText RideTextOf(ListKind kind) { return static_cast<RideText>(kind - 1); }

// Where a row stands, as messages name it: "row 7" of a CSV table (the
// header is row 1), "ride 6" of a JSON array (its sixth object).
struct TablePlace {
  TablePlace(int n, bool inJson = false) : number(n), json(inJson) {}  // NOLINT: a CSV row by its number
  int number;
  bool json;
  std::string Text() const;
};

struct RideRow {
  int year = 0, month = 0, day = 0;
  double miles = 0;
  int hours = 0, minutes = 0;
  std::string texts[kRideTextCount];  // by RideText, UTF-8; empty = the attribute is not defined
  std::optional<int> weight, pulse;   // empty = not entered
  int row = 0;                        // where ReadRideCsv found it (the header is row 1), for the caller's own messages
};

// Whether the bytes start with the header record of a ride table (after a
// UTF-8 byte order mark, its fields quoted or not), with a miles or a km column.
bool StartsWithRideTableHeader(std::string_view bytes);

// One row as RideTableReader reads it: the texts point into the reader and
// last until its next row.
struct RideRowView {
  int year = 0, month = 0, day = 0;
  double miles = 0;  // from a km column: MilesFromKm of it
  int hours = 0, minutes = 0;
  std::string_view texts[kRideTextCount];  // by RideText, UTF-8, not yet checked
  std::optional<int> weight, pulse;
  int row = 0;
  bool json = false;  // `row` is the number of a ride of a JSON table
};

// Reads a ride table row by row without keeping any. Rows are checked as the
// program would take them: a date from 1900-01-02 to 2078-12-31, miles
// 0-99999999 (or km to as many miles), hours 0-24, minutes 0-59, weight 1-999,
// pulse 1-255. Texts are the caller's to check (RideTextRefusal), once per
// distinct text. Throws ExchangeError naming the row (the header is row 1).
class RideTableReader {
 public:
  explicit RideTableReader(std::string_view bytes);  // reads the header
  // The rows of a piece of a table's records (CsvPieces of Rest), the first
  // of them row `firstRow`.
  RideTableReader(std::string_view piece, bool km, int firstRow);
  bool Next(RideRowView& row);                             // false after the last row
  size_t Position() const { return records_.Position(); }  // bytes read so far
  std::string_view Rest() const { return records_.Rest(); }
  bool Km() const { return km_; }
  int Row() const { return row_; }  // of the last record read (blank lines count)

 private:
  CsvRecords records_;
  std::vector<std::string_view> fields_;
  int row_ = 1;
  bool km_ = false;
};

// The refusal of a row whose text `t` is not UTF-8 that code page 437 can hold.
ExchangeError RideTextRefusal(TablePlace row, int t, std::string_view text);

// Reads a whole ride table, texts checked too; the first bad row ends the
// reading with its number and why.
std::vector<RideRow> ReadRideCsv(std::string_view bytes);

// The header with a km column in place of miles (JSON: the key "km"), for a
// rider who reads kilometres.
extern const std::string_view kRideTableHeaderKm;

// One ride as the writers take it from the journal: each text already in the
// form the table holds it (the writer's Text), so that an item shared by many
// rides is quoted or escaped once, not once per ride.
struct WrittenRide {
  std::string_view date;      // YYYY-MM-DD, as RideDateText gives it
  std::string_view distance;  // as it is to be written, e.g. MilesText of the stored value
  int hours = 0, minutes = 0;
  std::string_view texts[kRideTextCount];  // by RideText
  std::optional<int> weight, pulse;        // empty = not entered
};

// The date of a row as the table writes it (10 characters, YYYY-MM-DD).
void RideDateText(int year, int month, int day, char out[10]);

// Writers that stream a table of any length into `out` through one buffer,
// without an allocation per ride. Texts must be UTF-8 (Cp437ToUtf8). Add of a
// RideRow takes its texts as they are and milesText as the distance to be
// written. Finish writes what is left (the JSON writer closes the array);
// nothing is written after a writer is destroyed without it. A failed write
// sets the stream's state, or throws what the stream's buffer threw where
// its exceptions include badbit.
// The buffer both writers stream through.
class RideTableBuffer {
 public:
  RideTableBuffer(const RideTableBuffer&) = delete;
  RideTableBuffer& operator=(const RideTableBuffer&) = delete;

 protected:
  explicit RideTableBuffer(std::ostream& out);
  ~RideTableBuffer();
  // At least `bytes` free at the end of the buffer; write there, then Used.
  char* Room(size_t bytes);
  void Used(char* end) { used_ = static_cast<size_t>(end - buffer_.data()); }
  void Append(std::string_view text);
  void FlushWhenFull();
  void Close();  // writes what is left and flushes the stream

 private:
  void Flush();
  std::ostream& out_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

class RideCsvWriter : private RideTableBuffer {
 public:
  explicit RideCsvWriter(std::ostream& out, DistanceUnit unit = DistanceUnit::Miles);
  // A text as a field of this table: in quotes where it holds a comma, a quote or a line end.
  static std::string Text(std::string_view utf8);
  static void AppendText(std::string_view utf8, std::string& out);  // into `out`, emptied first
  void Add(const WrittenRide& ride);
  void Add(const RideRow& row, std::string_view milesText);
  void Finish();

 private:
  std::string texts_[kRideTextCount];  // a RideRow's texts as written, room reused
};

class RideJsonWriter : private RideTableBuffer {
 public:
  explicit RideJsonWriter(std::ostream& out, DistanceUnit unit = DistanceUnit::Miles);
  // A text as a JSON string, quotes included.
  static std::string Text(std::string_view utf8);
  static void AppendText(std::string_view utf8, std::string& out);  // into `out`, emptied first
  void Add(const WrittenRide& ride);
  void Add(const RideRow& row, std::string_view milesText);
  void Finish();

 private:
  std::string_view distanceKey_;
  size_t count_ = 0;
  std::string texts_[kRideTextCount];
};

}  // namespace velomar
