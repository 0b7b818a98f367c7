// velomar export: every ride in date order as CSV or JSON, for spreadsheets,
// scripts and other ride tools.
#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <vector>

#include "base/program_exit.h"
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

// The writers stream into an ostream; a file named by --output is replaced
// whole, so a reader never finds half an export there.
class ReplacementBuffer : public std::streambuf {
 public:
  explicit ReplacementBuffer(ReplacementFile& file) : file_(file) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    file_.Write(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      const char ch = traits_type::to_char_type(c);
      file_.Write(&ch, 1);
    }
    return traits_type::not_eof(c);
  }

 private:
  ReplacementFile& file_;
};

// The chain is in date order as every writer keeps it; a file put together by
// other means is put in order here, rides of one date keeping theirs.
std::vector<const RideRecord*> RidesInDateOrder() {
  std::vector<const RideRecord*> rides;
  bool ordered = true;
  for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) {
    if (!rides.empty() && rides.back()->rideDate > r->rideDate) ordered = false;
    rides.push_back(r);
  }
  if (!ordered)
    std::stable_sort(rides.begin(), rides.end(),
                     [](const RideRecord* a, const RideRecord* b) { return a->rideDate < b->rideDate; });
  return rides;
}

// Every item's UTF-8 once, not once per ride; the "Add New Option" entry
// and numbers outside a list stay empty (not defined).
void ItemTextsInUtf8(std::vector<std::string> (&texts)[8]) {
  for (int kind = Bike; kind <= User2; ++kind) {
    const AttributeList& list = attributeLists[kind];
    texts[kind].resize(kListSlots + 1);
    for (int n = 1; n < list.listCount; ++n) texts[kind][static_cast<size_t>(n)] = Cp437ToUtf8(list.items[n - 1]);
  }
}

// The shortest text that reads back to a distance takes a search; a rider's
// distances repeat (the same commute, the same loop), so texts are kept by
// value in a small direct-mapped table.
class MilesTexts {
 public:
  const std::string& Of(const Real6& miles) {
    size_t h = 0;
    for (uint8_t b : miles.bytes) h = h * 131 + b;
    Slot& slot = slots_[h % slots_.size()];
    if (!slot.filled || !(slot.miles == miles)) {
      slot.miles = miles;
      slot.filled = true;
      slot.text = MilesText(miles);
    }
    return slot.text;
  }

 private:
  struct Slot {
    Real6 miles;
    bool filled = false;
    std::string text;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(4096);
};

template <typename Writer>
void WriteRides(std::ostream& out) {
  std::vector<std::string> texts[8];
  ItemTextsInUtf8(texts);
  MilesTexts milesTexts;
  Writer writer(out);
  RideRow row;
  DayNumber lastDay = -1;
  for (const RideRecord* ride : RidesInDateOrder()) {
    if (ride->rideDate != lastDay) {
      lastDay = ride->rideDate;
      const CalendarDate date = lastDay > 0 ? DateOfDayNumber(lastDay) : CalendarDate{0, 0, 0};
      row.year = date.year;
      row.month = date.month;
      row.day = date.day;
    }
    row.miles = Real6ToDouble(ride->miles);
    row.hours = ride->hours;
    row.minutes = ride->minutes;
    for (int kind = Bike; kind <= User2; ++kind) {
      const int item = ItemNumberOf(*ride, static_cast<ListKind>(kind));
      // Assigning into the row's own strings reuses their room: no allocation per ride.
      row.texts[kind - 1].assign(texts[kind][item <= kListSlots ? static_cast<size_t>(item) : 0]);
    }
    row.weight = ride->weight != 0 ? std::optional<int>(ride->weight) : std::nullopt;
    row.pulse = ride->pulse != 0 ? std::optional<int>(ride->pulse) : std::nullopt;
    writer.Add(row, milesTexts.Of(ride->miles));
  }
  writer.Finish();
}

void WriteTable(const std::string& format, std::ostream& out) {
  if (format == "json")
    WriteRides<RideJsonWriter>(out);
  else
    WriteRides<RideCsvWriter>(out);
}

}  // namespace

int ExportCommand(const CommandLine& line, const CommandStreams& streams) {
  noticeStream = streams.err;
  LoadJournal(JournalAccess::Reader, PrintLoadNotice);
  if (line.output) {
    ReplacementFile file(*line.output);
    ReplacementBuffer buffer(file);
    std::ostream out(&buffer);
    // A failed write must end the export, not leave a short file committed.
    out.exceptions(std::ios::badbit);
    WriteTable(line.format, out);
    file.Commit();
    return 0;
  }
  if (streams.out == stdout) {
    WriteTable(line.format, std::cout);
    std::cout.flush();
    if (!std::cout) throw RunTimeError("writing", "standard output", "the output was refused");
    return 0;
  }
  // Tests hand in a stream of their own.
  std::ostringstream text;
  WriteTable(line.format, text);
  const std::string bytes = text.str();
  if (std::fwrite(bytes.data(), 1, bytes.size(), streams.out) != bytes.size() || std::fflush(streams.out) != 0)
    throw RunTimeError("writing", "the output", "the output was refused");
  return 0;
}

}  // namespace velomar
