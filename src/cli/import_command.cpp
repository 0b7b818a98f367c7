// velomar import: rides from bike computers and exported journals, added as
// the ride form would add them, all saved in one change at the end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/program_exit.h"
#include "base/shown_text.h"
#include "cli/commands.h"
#include "cli/import_rules.h"
#include "core/journal.h"
#include "core/lists.h"
#include "core/rides.h"
#include "exchange/activity.h"
#include "exchange/ride_table.h"
#include "platform/host.h"

namespace velomar {

namespace {

const char* const kListNames[8] = {"", "Bike", "Start", "Finish", "Route", "Weather", "User1", "User2"};

std::FILE* noticeStream = stderr;
void PrintLoadNotice(const std::string& text) { std::fprintf(noticeStream, "velomar: %s\n", text.c_str()); }

// The name a file is shown by: as the user gave it, not as it was made absolute.
struct ImportFile {
  std::string shown;
  std::string path;
};

struct FileOutcome {
  std::vector<ImportedRide> rides;  // all the file holds
  int imported = 0;
  int skipped = 0;
};

// The rides one file would add, checked before anything of it is stored, so
// a refused file leaves nothing behind.
std::vector<ImportedRide> RidesOfFile(const std::string& bytes) {
  const ExchangeFormat format = DetectFormat(bytes);
  if (format == ExchangeFormat::Unknown)
    throw RideRefused{"not a FIT activity, GPX track, TCX activity or exported CSV file"};
  std::vector<ImportedRide> rides;
  try {
    if (format == ExchangeFormat::Csv) {
      const std::vector<RideRow> rows = ReadRideCsv(bytes);
      rides.reserve(rows.size());
      for (const RideRow& r : rows) {
        try {
          rides.push_back(
              RideFromExportedValues(r.year, r.month, r.day, r.miles, r.hours, r.minutes, r.texts, r.weight, r.pulse));
        } catch (const RideRefused& e) {
          throw RideRefused{"row " + std::to_string(r.row) + ": " + e.reason};
        }
      }
    } else {
      const Activity activity = ReadActivity(bytes, format);
      rides.push_back(RideFromDeviceValues(activity.startUtc, activity.distanceMetres, activity.ridingSeconds));
    }
  } catch (const ExchangeError& e) {
    throw RideRefused{e.what()};
  }
  return rides;
}

using RideKeys = std::unordered_set<RideKey, RideKeyHash>;

// Every new item a file's rides need must fit before the first is added.
void CheckListsHaveRoom(const std::vector<const ImportedRide*>& rides) {
  for (int kind = Bike; kind <= User2; ++kind) {
    const AttributeList& list = attributeLists[kind];
    std::vector<std::string> added;
    for (const ImportedRide* ride : rides) {
      const std::optional<std::string>& text = ride->texts[kind];
      if (!text || *text == kAddNewOption || ExistingItem(list, *text) != 0) continue;
      bool seen = false;
      for (const std::string& a : added) seen = seen || a == *text;
      if (!seen) added.push_back(*text);
    }
    if (list.listCount + added.size() > static_cast<size_t>(kListSlots))
      throw RideRefused{std::string("the ") + kListNames[kind] + " list is full (200 entries)"};
  }
}

// Links one ride into the chain, each attribute an existing item, a new one
// before "Add New Option", or that entry (not defined).
void StoreRide(const ImportedRide& ride, bool listsChanged[8]) {
  RideRecord* record = AllocateRide();
  if (record == nullptr) throw RunTimeError("storing", "a new ride", "out of memory");
  *record = RideRecord{};
  record->rideDate = ride.date;
  record->miles = ride.miles;
  record->hours = ride.hours;
  record->minutes = ride.minutes;
  record->weight = ride.weight;
  record->pulse = ride.pulse;
  for (int kind = Bike; kind <= User2; ++kind) {
    const auto listKind = static_cast<ListKind>(kind);
    AttributeList& list = attributeLists[kind];
    int item = list.listCount;
    if (const std::optional<std::string>& text = ride.texts[kind]; text && *text != kAddNewOption) {
      item = ExistingItem(list, *text);
      if (item == 0) {
        item = AddItemBeforeEntry(listKind, *text, record);
        listsChanged[kind] = true;
      }
    }
    ItemNumberOf(*record, listKind) = static_cast<uint8_t>(item);
  }
  // Rides mostly come in date order, after all the journal holds: linked at
  // the end at once, where InsertRideByDate would put them after a walk along
  // the whole chain.
  if (lastRide != nullptr && lastRide->rideDate <= record->rideDate) {
    LinkRideAtEnd(record);
  } else {
    currentRide = record;
    InsertRideByDate();
  }
  currentRide = nullptr;
}

class Progress {
 public:
  Progress(const CommandStreams& streams, size_t total)
      : err_(streams.err), shown_(streams.showProgress && total > 1), total_(total) {}
  void Show(size_t done) {
    if (!shown_) return;
    std::fprintf(err_, "\rimporting %zu of %zu files", done, total_);
    std::fflush(err_);
  }
  // Before a line of output, so the counter never ends up inside it.
  void Clear() {
    if (!shown_) return;
    std::fprintf(err_, "\r%40s\r", "");
    std::fflush(err_);
  }

 private:
  std::FILE* err_;
  bool shown_;
  size_t total_;
};

// Stores the new rides of one file in the chain (and the new items in the
// lists), each attribute named on the command line taking the place of the
// file's own. Throws RideRefused, having stored nothing of the file.
FileOutcome ImportRidesOf(const ImportFile& file, const std::optional<std::string> (&named)[8], RideKeys& stored,
                          bool listsChanged[8]) {
  FileOutcome outcome;
  std::string bytes;
  try {
    bytes = ReadRegularFile(file.path);
  } catch (const RunTimeError& e) {
    throw RideRefused{"cannot be read: " + e.reason};
  }
  outcome.rides = RidesOfFile(bytes);
  std::vector<const ImportedRide*> fresh;
  // Two rows of one file alike: the second is already there once the first is.
  RideKeys ofThisFile;
  for (ImportedRide& ride : outcome.rides) {
    for (int kind = Bike; kind <= User2; ++kind)
      if (named[kind]) ride.texts[kind] = named[kind];
    const RideKey key = KeyOf(ride);
    if (stored.contains(key) || !ofThisFile.insert(key).second)
      ++outcome.skipped;
    else
      fresh.push_back(&ride);
  }
  CheckListsHaveRoom(fresh);
  for (const ImportedRide* ride : fresh) {
    StoreRide(*ride, listsChanged);
    stored.insert(KeyOf(*ride));
  }
  outcome.imported = static_cast<int>(fresh.size());
  return outcome;
}

// The attributes named on the command line as the journal's item texts.
// Throws UsageError for a text the journal cannot store.
void NamedAttributes(const CommandLine& line, std::optional<std::string> (&named)[8]) {
  for (int kind = Bike; kind <= User2; ++kind) {
    if (!line.attributes[kind] || line.attributes[kind]->empty()) continue;
    named[kind] = ItemTextOf(*line.attributes[kind]);
    if (!named[kind])
      throw UsageError{std::string("--") + kListNames[kind] + ": \"" + *line.attributes[kind] +
                       "\" has a character the journal cannot store"};
  }
}

RideKeys KeysOfStoredRides() {
  RideKeys stored;
  for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) stored.insert(KeyOf(*r));
  return stored;
}

void PrintOutcome(const ImportFile& file, const FileOutcome& outcome, bool dryRun, std::FILE* out) {
  const std::vector<ImportedRide>& rides = outcome.rides;
  const char* verb = dryRun ? "would import" : "imported";
  if (rides.size() == 1) {
    if (outcome.imported == 1)
      std::fprintf(out, "%s: %s %s\n", file.shown.c_str(), verb, RideDescription(rides[0]).c_str());
    else
      std::fprintf(out, "%s: skipped, already there (%s)\n", file.shown.c_str(), RideDescription(rides[0]).c_str());
  } else {
    std::fprintf(out, "%s: %s %d ride%s, skipped %d already there\n", file.shown.c_str(), verb, outcome.imported,
                 outcome.imported == 1 ? "" : "s", outcome.skipped);
  }
  // A report that does not reach its file (a full disk) fails the run before
  // anything is saved, as any failed write does.
  errno = 0;
  if (std::fflush(out) != 0 || std::ferror(out) != 0)
    throw RunTimeError("writing", "standard output", errno != 0 ? std::strerror(errno) : "the output was refused");
}

void SaveChangedListsAndRides(const bool listsChanged[8]) {
  std::vector<ListKind> lists;
  for (int kind = Bike; kind <= User2; ++kind)
    if (listsChanged[kind]) lists.push_back(static_cast<ListKind>(kind));
  SaveListsAndRides(lists);
}

}  // namespace

int ImportCommand(const CommandLine& line, const CommandStreams& streams) {
  std::optional<std::string> named[8];
  NamedAttributes(line, named);

  noticeStream = streams.err;
  if (line.dryRun) {
    LoadJournal(JournalAccess::Reader, PrintLoadNotice);
  } else {
    if (const std::string warning = RecoverInterruptedChange(); !warning.empty()) PrintLoadNotice(ShownText(warning));
    LoadJournal(JournalAccess::Writer, PrintLoadNotice);
  }

  std::vector<ImportFile> files;
  for (size_t i = 0; i < line.files.size(); ++i) files.push_back({ShownText(line.files[i]), line.paths[i]});

  RideKeys stored = KeysOfStoredRides();
  bool listsChanged[8] = {};
  bool anyRefused = false;
  long ridesAdded = 0;
  Progress progress(streams, files.size());
  for (size_t f = 0; f < files.size(); ++f) {
    progress.Show(f + 1);
    const ImportFile& file = files[f];
    try {
      const FileOutcome outcome = ImportRidesOf(file, named, stored, listsChanged);
      ridesAdded += outcome.imported;
      progress.Clear();
      PrintOutcome(file, outcome, line.dryRun, streams.out);
    } catch (const RideRefused& e) {
      anyRefused = true;
      progress.Clear();
      std::fprintf(streams.err, "velomar: %s: refused: %s\n", file.shown.c_str(), ShownText(e.reason).c_str());
    }
  }
  progress.Clear();

  if (line.dryRun) {
    std::fprintf(streams.out, "dry run: %ld ride%s would be added; nothing saved\n", ridesAdded,
                 ridesAdded == 1 ? "" : "s");
  } else if (ridesAdded > 0) {
    SaveChangedListsAndRides(listsChanged);
  }
  return anyRefused ? kExitDataRefused : 0;
}

}  // namespace velomar
