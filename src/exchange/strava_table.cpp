/*
 * Reads an activities CSV in one pass: the header record fixes where the columns stand, then each
 * later record that is not blank becomes one StravaActivity. The type decides between cycling and
 * another sport by a spelling-tolerant comparison. Date, distance and time are parsed only for
 * rows that name no recorded file. A row of the wrong width ends the reading with an exception,
 * while an unreadable value is only noted in that activity's problem, so the other rows still come
 * through.
 */
#include "exchange/strava_table.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/shown_text.h"
#include "exchange/csv_records.h"
#include "exchange/track.h"

namespace velomar {

namespace {

// Type names as the export writes them, and the service's API (VirtualRide),
// compared without case, blanks and hyphens.
std::string Squeezed(std::string_view text) {
  // Underscores are dropped too, so "E-Bike Ride", "EBikeRide" and "e_bike_ride" all become
  // "ebikeride".
  std::string out;
  for (const char c : text)
    if (c != ' ' && c != '-' && c != '_') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Entries must be in the form Squeezed returns, lower case without separators; any other spelling
// would never match.
constexpr std::string_view kCyclingTypes[] = {
    "ride",       "virtualride", "ebikeride", "mountainbikeride", "emountainbikeride",
    "gravelride", "handcycle",   "velomobile"};

struct SportWords {
  std::string_view type;   // squeezed
  std::string_view words;  // for "a running activity"
};
constexpr SportWords kSportWords[] = {
    {"run", "running"},
    {"trailrun", "trail running"},
    {"virtualrun", "virtual running"},
    {"walk", "walking"},
    {"hike", "hiking"},
    {"swim", "swimming"},
    {"rowing", "rowing"},
    {"virtualrow", "virtual rowing"},
    {"alpineski", "alpine skiing"},
    {"backcountryski", "backcountry skiing"},
    {"nordicski", "nordic skiing"},
    {"rollerski", "roller skiing"},
    {"snowboard", "snowboarding"},
    {"snowshoe", "snowshoeing"},
    {"iceskate", "ice skating"},
    {"inlineskate", "inline skating"},
    {"skateboard", "skateboarding"},
    {"kitesurf", "kitesurfing"},
    {"windsurf", "windsurfing"},
    {"standuppaddling", "stand-up paddling"},
    {"surfing", "surfing"},
    {"kayaking", "kayaking"},
    {"canoeing", "canoeing"},
    {"rockclimbing", "rock climbing"},
    {"weighttraining", "weight training"},
    {"wheelchair", "wheelchair"},
};

std::string SportOf(std::string_view type) {
  const std::string squeezed = Squeezed(type);
  // The table is searched with the squeezed type, but an unlisted type is shown from its original
  // text in lower case, so its blanks and hyphens survive.
  for (const SportWords& s : kSportWords)
    if (squeezed == s.type) return std::string(s.words);
  std::string words;
  for (const char c : type) words.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return words.empty() ? "untyped" : ShownText(words);  // a type of any text, as a message may show it
}

// A number as the export writes it ("24350.0", "3600"); none for anything else.
std::optional<double> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses
  // "3,600" or "12 km". It also accepts "inf" and "nan", which isfinite turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
    return std::nullopt;
  return value;
}

// The columns the rows are read by: the last of a repeated name, except the
// Distance, of which the second is in metres.
struct Columns {
  // These four positions are the order of kStravaHeaderStart; the optional columns stay empty
  // until ColumnsOf finds their names.
  size_t id = 0, date = 1, name = 2, type = 3;
  std::optional<size_t> gear, filename, metres, moving;
};

Columns ColumnsOf(const std::vector<std::string_view>& header) {
  Columns c;
  int distances = 0;
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string_view name = header[i];
    if (name == "Activity Gear") c.gear = i;
    if (name == "Filename") c.filename = i;
    if (name == "Moving Time") c.moving = i;
    // The count rises only on a column named Distance, because && skips the increment otherwise.
    // With Distance at indexes 6 and 17, metres becomes 17; a single Distance leaves it empty, and
    // a third is ignored.
    if (name == "Distance" && ++distances == 2) c.metres = i;
  }
  return c;
}

// An absent column and a row too short to reach it both give an empty text, which Number then
// refuses.
std::string_view Field(const std::vector<std::string_view>& fields, std::optional<size_t> column) {
  return column && *column < fields.size() ? fields[*column] : std::string_view();
}

// Stops at the first value that fails, so problem holds one reason and the values after it stay
// empty. The date is indexed without Field because the caller has already refused rows that end
// before the type column.
void ReadManualValues(const std::vector<std::string_view>& fields, const Columns& c, StravaActivity& a) {
  a.startUtc = ParseStravaDate(fields[c.date]);
  if (!a.startUtc) {
    a.problem = "Activity Date " + QuoteForMessage(fields[c.date]) + " is not a date as \"Mar 3, 2020, 7:15:00 AM\"";
    return;
  }
  if (!c.metres) {
    a.problem = "the table has no second Distance column, the one in metres";
    return;
  }
  a.metres = Number(Field(fields, c.metres));
  if (!a.metres) {
    a.problem = "the Distance in metres " + QuoteForMessage(Field(fields, c.metres)) + " is not a number";
    return;
  }
  a.movingSeconds = Number(Field(fields, c.moving));
  if (!a.movingSeconds)
    a.problem = "the Moving Time " + QuoteForMessage(Field(fields, c.moving)) + " is not a number of seconds";
}

}  // namespace

bool IsStravaActivitiesTable(std::string_view bytes) {
  // Only a prefix is compared, byte for byte: further columns may follow, but quoted names or
  // another order do not match.
  return WithoutByteOrderMark(bytes).starts_with(kStravaHeaderStart);
}

namespace {

// Reads the parts of a date one after another.
struct DateScanner {
  std::string_view text;
  // Never passes text.size(), which keeps substr(at, n) from throwing; at the very end it gives an
  // empty view that equals none of the separators.
  size_t at = 0;
  // Blanks of any width: newer exports put a narrow no-break space before AM/PM.
  void SkipBlanks() {
    for (;;) {
      if (at < text.size() && (text[at] == ' ' || text[at] == ',')) {
        ++at;
      } else if (text.substr(at, 2) == "\xC2\xA0") {
        at += 2;
      } else if (text.substr(at, 3) == "\xE2\x80\xAF") {
        at += 3;
      } else {
        return;
      }
    }
  }
  // Takes at most `most` digits and leaves the rest for the next step, which also keeps the value
  // far from int overflow. False means no digit stood here.
  bool Number(int& value, size_t most) {
    const size_t start = at;
    value = 0;
    while (at < text.size() && at - start < most && text[at] >= '0' && text[at] <= '9')
      value = value * 10 + (text[at++] - '0');
    return at > start;
  }
  std::string Word() {
    std::string word;
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at])))
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[at++]))));
    return word;
  }
  // "Mar", "March", "Sept": the month by its first three letters; 0 for none.
  int Month() {
    static constexpr std::string_view kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string word = Word();
    for (int m = 0; m < 12; ++m)
      if (word.size() >= 3 && word.compare(0, 3, kMonths[m]) == 0) return m + 1;
    return 0;
  }
  // "7:15:00 AM", "19:15:00": false for anything else.
  bool Time(int& hour, int& minute, int& second) {
    if (!Number(hour, 2) || text.substr(at, 1) != ":") return false;
    ++at;
    if (!Number(minute, 2) || text.substr(at, 1) != ":") return false;
    ++at;
    if (!Number(second, 2)) return false;
    SkipBlanks();
    const std::string half = Word();
    SkipBlanks();
    // Anything left after the optional AM or PM refuses the whole text.
    if (at != text.size()) return false;
    if (half == "am" || half == "pm") {
      if (hour < 1 || hour > 12) return false;
      // The remainder makes 12 count as 0 before the half day is added: 12 AM gives 0, 12 PM gives
      // 12, 7 PM gives 19.
      hour = hour % 12 + (half == "pm" ? 12 : 0);
      return true;
    }
    // Without AM or PM the hour is taken as a 24-hour one, and its upper limit is checked by
    // ParseStravaDate.
    return half.empty();
  }
};

}  // namespace

std::optional<double> ParseStravaDate(std::string_view text) {
  DateScanner scan{text};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  scan.SkipBlanks();
  const int month = scan.Month();
  if (month == 0) return std::nullopt;
  scan.SkipBlanks();
  if (!scan.Number(day, 2)) return std::nullopt;
  scan.SkipBlanks();
  if (!scan.Number(year, 4)) return std::nullopt;
  scan.SkipBlanks();
  if (!scan.Time(hour, minute, second)) return std::nullopt;
  // February has 29 here; the test below takes the 29th away outside leap years, so 2000 keeps it
  // and 1900 does not.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // A second of 60 passes, as in a leap second, and counts as the first second of the next minute.
  // The month is at least 1 by now, so the index into kDays is in range.
  if (day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 ||
      second > 60)
    return std::nullopt;
  const long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // For "Mar 3, 2020, 7:15:00 AM": 18324 days give 1583193600, and 26100 seconds of the day make
  // 1583219700.
  return static_cast<double>(days * 86400L + hour * 3600L + minute * 60L + second);
}

std::vector<StravaActivity> ReadStravaActivities(std::string_view bytes) {
  CsvRecords records(WithoutByteOrderMark(bytes));
  std::vector<std::string_view> fields;
  records.Next(1, fields);
  const Columns columns = ColumnsOf(fields);
  // Kept before the loop refills `fields`; Columns likewise holds indexes, not views of the
  // header.
  const size_t width = fields.size();
  std::vector<StravaActivity> activities;
  for (int row = 2; !records.AtEnd(); ++row) {
    records.Next(row, fields);
    // The loop still advances `row`, so later messages count blank lines too.
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    // Shorter rows are accepted as long as they reach the type column, which makes the direct
    // indexing below valid. A header of fewer than four fields is refused here as well, at its
    // first row that is not blank.
    if (fields.size() > width || fields.size() <= columns.type)
      throw ExchangeError("row " + std::to_string(row) + ": " + std::to_string(fields.size()) +
                          " fields where the header has " + std::to_string(width));
    // The reference is used only within this turn, since the next emplace_back may move the
    // elements.
    StravaActivity& a = activities.emplace_back();
    a.row = row;
    a.id = fields[columns.id];
    a.name = fields[columns.name];
    a.type = fields[columns.type];
    a.gear = Field(fields, columns.gear);
    a.filename = Field(fields, columns.filename);
    const std::string squeezed = Squeezed(a.type);
    for (const std::string_view t : kCyclingTypes) a.cycling = a.cycling || squeezed == t;
    a.sport = a.cycling ? "cycling" : SportOf(a.type);
    // A row with a file keeps its values and its problem empty, whatever its cells hold.
    if (a.filename.empty()) ReadManualValues(fields, columns, a);
  }
  return activities;
}

}  // namespace velomar
