// velomar export: every ride in date order as CSV or JSON, for spreadsheets,
// scripts and other ride tools.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <streambuf>
#include <vector>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "base/units.h"
#include "cli/commands.h"
#include "core/journal.h"
#include "core/lists.h"
#include "core/rides.h"
#include "exchange/ride_table.h"
#include "exchange/texts.h"
#include "platform/files.h"

namespace velomar {

namespace {

std::FILE* noticeStream = stderr;
void PrintLoadNotice(const std::string& text) { std::fprintf(noticeStream, "velomar: %s\n", text.c_str()); }

// The writers stream into an ostream; its buffer hands the bytes on and throws
// the RunTimeError of a failed write, which the stream lets through (its
// exceptions include badbit).
class OutputBuffer : public std::streambuf {
 protected:
  virtual void Put(const char* bytes, size_t size) = 0;
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Put(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      const char ch = traits_type::to_char_type(c);
      Put(&ch, 1);
    }
    return traits_type::not_eof(c);
  }
};

// A file named by --output is replaced whole, so a reader never finds half an
// export there, and a failed export leaves the old file as it was.
class ReplacementBuffer : public OutputBuffer {
 public:
  explicit ReplacementBuffer(ReplacementFile& file) : file_(file) {}

 protected:
  void Put(const char* bytes, size_t size) override { file_.Write(bytes, size); }

 private:
  ReplacementFile& file_;
};

// Standard output (or the stream a test hands in): a closed or full one ends
// the export with the system's reason.
class StreamBuffer : public OutputBuffer {
 public:
  StreamBuffer(std::FILE* out, std::string name) : out_(out), name_(std::move(name)) {}
  void Finish() {
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_)) Fail();
  }

 protected:
  void Put(const char* bytes, size_t size) override {
    errno = 0;
    if (std::fwrite(bytes, 1, size, out_) != size) Fail();
  }

 private:
  [[noreturn]] void Fail() {
    const int error = errno;
    throw RunTimeError("writing", name_, error != 0 ? std::strerror(error) : "the output was refused");
  }
  std::FILE* out_;
  std::string name_;
};

// The chain is in date order as every writer keeps it; a file put together by
// other means is put in order here, rides of one date keeping theirs. Only
// then is a list of every ride made.
template <class Visit>
void ForEachRideInDateOrder(Visit visit) {
  bool ordered = true;
  for (const RideRecord* r = firstRide; r != nullptr && ordered; r = r->nextRide)
    ordered = r->nextRide == nullptr || r->rideDate <= r->nextRide->rideDate;
  if (ordered) {
    for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) visit(*r);
    return;
  }
  std::vector<const RideRecord*> rides;
  for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) rides.push_back(r);
  std::stable_sort(rides.begin(), rides.end(),
                   [](const RideRecord* a, const RideRecord* b) { return a->rideDate < b->rideDate; });
  for (const RideRecord* r : rides) visit(*r);
}

// Every item's text as the table writes it (UTF-8, quoted or escaped), once
// per item and not once per ride; the "Add New Option" entry and numbers
// outside a list are the empty text (not defined).
template <class Writer>
void ItemTexts(std::vector<std::string> (&texts)[8]) {
  for (const ListKind kind : kAllLists) {
    const AttributeList& list = attributeLists[kind];
    texts[kind].assign(kListSlots + 1, Writer::Text(""));
    for (int n = 1; n < list.listCount; ++n)
      texts[kind][static_cast<size_t>(n)] = Writer::Text(Cp437ToUtf8(list.items[n - 1]));
  }
}

// The shortest text that reads back to a distance takes a search; a rider's
// distances repeat (the same commute, the same loop), so each distinct stored
// value's text is kept, in a hash table of the value's 48 bits (open
// addressing). Past kMostKept values (distances measured by a device rarely
// repeat) new ones are searched every time rather than kept.
class DistanceTexts {
 public:
  explicit DistanceTexts(DistanceUnit unit) : unit_(unit), slots_(size_t{1} << bits_) {}

  std::string_view Of(const Real6& miles) {
    const uint64_t key = Key(miles);
    size_t i = Home(key);
    for (;; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[i];
      if (slot.key == key) return std::string_view(texts_).substr(slot.at, slot.size);
      if (slot.key == 0) break;
    }
    text_ = DistanceText(miles, unit_);
    if (kept_ >= kMostKept) return text_;
    slots_[i] = Slot{key, static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text_.size())};
    texts_ += text_;
    if (++kept_ * 2 > slots_.size()) Grow();
    return text_;
  }

 private:
  static constexpr size_t kMostKept = size_t{1} << 18;
  struct Slot {
    uint64_t key = 0;  // the value's bytes with bit 48 set; 0: empty
    uint32_t at = 0, size = 0;
  };
  static uint64_t Key(const Real6& r) {
    uint32_t low = 0;
    uint16_t high = 0;
    std::memcpy(&low, r.bytes, 4);
    std::memcpy(&high, r.bytes + 4, 2);
    return uint64_t{1} << 48 | uint64_t{high} << 32 | low;
  }
  size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - bits_)); }
  void Grow() {
    std::vector<Slot> old(size_t{1} << ++bits_);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.key == 0) continue;
      size_t i = Home(slot.key);
      while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = slot;
    }
  }

  DistanceUnit unit_;
  int bits_ = 12;
  std::vector<Slot> slots_;
  std::string texts_;  // every kept text, one after another
  std::string text_;   // the last one searched
  size_t kept_ = 0;
};

template <typename Writer>
void WriteRides(std::ostream& out, DistanceUnit unit) {
  std::vector<std::string> texts[8];
  ItemTexts<Writer>(texts);
  DistanceTexts distances(unit);
  Writer writer(out, unit);
  WrittenRide row;
  char date[10];
  row.date = std::string_view(date, sizeof date);
  // The days known to be in the month of the last date shown: from the first
  // of it, 28 days (no month is shorter). Only the day's digits change there.
  int64_t monthStart = 0, monthFrom = 1, monthTo = 0;
  DayNumber lastDay = -1;
  const auto item = [&](ListKind kind, uint8_t number) {
    return std::string_view(texts[kind][number <= kListSlots ? number : 0]);
  };
  ForEachRideInDateOrder([&](const RideRecord& ride) {
    if (ride.rideDate != lastDay) {
      lastDay = ride.rideDate;
      if (lastDay >= monthFrom && lastDay <= monthTo) {
        const int64_t day = lastDay - monthStart + 1;
        date[8] = static_cast<char>('0' + day / 10);
        date[9] = static_cast<char>('0' + day % 10);
      } else {
        const CalendarDate day = lastDay > 0 ? DateOfDayNumber(lastDay) : CalendarDate{0, 0, 0};
        RideDateText(day.year, day.month, day.day, date);
        monthStart = int64_t{lastDay} - (day.day - 1);
        monthFrom = lastDay > 0 ? std::max<int64_t>(1, monthStart) : 1;
        monthTo = lastDay > 0 ? monthStart + 27 : 0;
      }
    }
    row.distance = distances.Of(ride.miles);
    row.hours = ride.hours;
    row.minutes = ride.minutes;
    for (const ListKind kind : kAllLists) row.texts[RideTextOf(kind)] = item(kind, ItemNumberOf(ride, kind));
    row.weight = ride.weight != 0 ? std::optional<int>(ride.weight) : std::nullopt;
    row.pulse = ride.pulse != 0 ? std::optional<int>(ride.pulse) : std::nullopt;
    writer.Add(row);
  });
  writer.Finish();
}

void WriteTable(const std::string& format, std::ostream& out) {
  // A failed write throws out of the writer, never leaves a short table behind.
  out.exceptions(std::ios::badbit);
  if (format == "json")
    WriteRides<RideJsonWriter>(out, displaySettings.unit);
  else
    WriteRides<RideCsvWriter>(out, displaySettings.unit);
}

void Export(const CommandLine& line, const CommandStreams& streams) {
  if (line.output) {
    ReplacementFile file(*line.output);
    ReplacementBuffer buffer(file);
    std::ostream out(&buffer);
    WriteTable(line.format, out);
    file.Commit();
    return;
  }
  StreamBuffer buffer(streams.out, "standard output");
  std::ostream out(&buffer);
  WriteTable(line.format, out);
  buffer.Finish();
}

}  // namespace

int ExportCommand(const CommandLine& line, const CommandStreams& streams) {
  noticeStream = streams.err;
  // A journal that does not fit in memory is refused by the load itself: some
  // of the rides would be no export.
  LoadJournal(JournalAccess::Reader, PrintLoadNotice);
  try {
    Export(line, streams);
  } catch (const std::bad_alloc&) {
    throw RunTimeError("exporting to", line.output ? *line.output : std::string("standard output"), "out of memory");
  }
  return kExitOk;
}

}  // namespace velomar
