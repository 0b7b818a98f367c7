// velomar import: rides from bike computers, ride services' exports and
// other journals, added as the ride form would add them, all saved in one
// change at the end. The files are read on every core; what is printed and
// stored follows the order of the arguments and of the archives' members.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "base/shown_text.h"
#include "cli/commands.h"
#include "cli/import_rules.h"
#include "cli/import_sources.h"
#include "cli/import_store.h"
#include "core/journal.h"
#include "core/lists.h"
#include "core/rides.h"
#include "platform/files.h"
#include "platform/host.h"

namespace velomar {

namespace {

std::FILE* noticeStream = stderr;
void PrintLoadNotice(const std::string& text) { std::fprintf(noticeStream, "velomar: %s\n", text.c_str()); }

// "files done of total, rides so far" on a terminal, redrawn at most ten
// times a second, and wiped before any other line and at the end.
class Progress {
 public:
  explicit Progress(const CommandStreams& streams) : err_(streams.err), terminal_(streams.showProgress) {}
  void Show(const ReadingCounts& counts) {
    if (!terminal_ || counts.filesKnown <= 1) return;
    const auto now = std::chrono::steady_clock::now();
    const bool last = counts.filesRead == counts.filesKnown;
    if (width_ > 0 && !last && now - shownAt_ < std::chrono::milliseconds(100)) return;
    char text[128];
    const int n = std::snprintf(text, sizeof text, "\rimporting %ld of %ld files, %ld ride%s", counts.filesRead,
                                counts.filesKnown, counts.ridesFound, counts.ridesFound == 1 ? "" : "s");
    std::fputs(text, err_);
    for (int i = n; i <= width_; ++i) std::fputc(' ', err_);  // what a longer line before left
    std::fflush(err_);
    width_ = n;
    shownAt_ = now;
  }
  // Before a line of output, so the counter never ends up inside it.
  void Clear() {
    if (width_ == 0) return;
    std::fprintf(err_, "\r%*s\r", width_, "");
    std::fflush(err_);
    width_ = 0;
  }

 private:
  std::FILE* err_;
  bool terminal_;
  int width_ = 0;  // of the line shown, 0 when none is
  std::chrono::steady_clock::time_point shownAt_;
};

// "a running activity", "an alpine skiing activity".
std::string ActivityOf(const std::string& sport) {
  const bool vowel = !sport.empty() && std::string("aeiouAEIOU").find(sport[0]) != std::string::npos;
  return std::string(vowel ? "an " : "a ") + sport + " activity";
}

class ImportRun {
 public:
  ImportRun(const CommandLine& line, const CommandStreams& streams, ImportStore& store, SourceReader& reader)
      : line_(line), streams_(streams), store_(store), reader_(reader), progress_(streams) {}

  void Take(ImportSource& source);
  void PrintAccount();
  long refused = 0;

 private:
  // A report that does not reach its file (a full disk) fails the run before
  // anything is saved, as any failed write does.
  void Out(const std::string& text) {
    progress_.Clear();
    errno = 0;
    std::fprintf(streams_.out, "%s\n", text.c_str());
    if (std::fflush(streams_.out) != 0 || std::ferror(streams_.out) != 0)
      throw RunTimeError("writing", "standard output", errno != 0 ? std::strerror(errno) : "the output was refused");
  }
  void Refused(const ImportSource& source, const std::string& reason) {
    progress_.Clear();
    std::fprintf(streams_.err, "velomar: %s: refused: %s\n", ShownText(source.shown).c_str(),
                 ShownText(reason).c_str());
    ++refused;
  }
  const char* Verb() const { return line_.dryRun ? "would import" : "imported"; }
  void TakeRides(ImportSource& source);
  void TakeCount(const ImportSource& source, const SourceCount& count);

  const CommandLine& line_;
  const CommandStreams& streams_;
  ImportStore& store_;
  SourceReader& reader_;
  Progress progress_;
  long imported_ = 0, already_ = 0, skipped_ = 0;
};

void ImportRun::Take(ImportSource& source) {
  reader_.WaitFor(source, [&](const ReadingCounts& counts) { progress_.Show(counts); });
  progress_.Show(reader_.Counts());
  const std::string shown = ShownText(source.shown);
  switch (source.kind) {
    case OutcomeKind::Container:
      // A damaged archive gives nothing, not even what its good members hold.
      if (source.archive && !source.damage.empty()) {
        Refused(source, source.damage);
        break;
      }
      skipped_ += source.passedOver;
      for (const auto& entry : source.entries) Take(*entry);
      break;
    case OutcomeKind::Rides: TakeRides(source); break;
    case OutcomeKind::Table:
      try {
        if (source.jsonTable) {
          TakeCount(source, store_.StoreJsonTable(source.table->Bytes()));
        } else {
          RideTableReader table(source.table->Bytes());
          TakeCount(source, store_.StoreTable(table, [&](size_t at) { source.table->ReleaseBefore(at); }));
        }
      } catch (const ExchangeError& e) {
        Refused(source, e.what());
      } catch (const RideRefused& e) {
        Refused(source, e.reason);
      }
      break;
    case OutcomeKind::Journal: try { TakeCount(source, store_.StoreJournal(*source.journal));
      } catch (const RideRefused& e) {
        Refused(source, e.reason);
      }
      break;
    case OutcomeKind::PassedOver: ++skipped_; break;
    case OutcomeKind::Refused: Refused(source, source.reason); break;
  }
  // What is taken is let go: a long run holds only what is still to come.
  source.entries.clear();
  source.rides.clear();
  source.table.reset();
  source.journal.reset();
}

void ImportRun::TakeRides(ImportSource& source) {
  const std::string shown = ShownText(source.shown);
  std::vector<bool> stored;
  try {
    store_.StoreRecorded(source.rides, stored);
  } catch (const RideRefused& e) {
    Refused(source, e.reason);
    return;
  }
  for (size_t i = 0; i < source.rides.size(); ++i) {
    const std::string ride = RideDescription(source.rides[i]);
    if (stored[i]) {
      Out(shown + ": " + Verb() + " " + ride);
      ++imported_;
    } else {
      Out(shown + ": skipped, already there (" + ride + ")");
      ++already_;
    }
  }
  for (const std::string& sport : source.skippedSports) {
    Out(shown + ": skipped: " + ActivityOf(ShownText(sport)));
    ++skipped_;
  }
  if (source.rides.empty() && source.skippedSports.empty()) {
    Out(shown + ": skipped: no ride in it");
    ++skipped_;
  }
}

void ImportRun::TakeCount(const ImportSource& source, const SourceCount& count) {
  Out(ShownText(source.shown) + ": " + Verb() + " " + std::to_string(count.imported) + " ride" +
      (count.imported == 1 ? "" : "s") + ", skipped " + std::to_string(count.already) + " already there");
  imported_ += count.imported;
  already_ += count.already;
}

void ImportRun::PrintAccount() {
  progress_.Clear();
  std::fprintf(streams_.err, "%ld ride%s %s, %ld already there, %ld skipped (not rides), %ld refused\n", imported_,
               imported_ == 1 ? "" : "s", line_.dryRun ? "would be imported" : "imported", already_, skipped_, refused);
  std::fflush(streams_.err);
}

// The attributes named on the command line as the journal's item texts.
// Throws UsageError for a text the journal cannot store.
void NamedAttributes(const CommandLine& line, std::optional<std::string> (&named)[8]) {
  for (const ListKind kind : kAllLists) {
    if (!line.attributes[kind] || line.attributes[kind]->empty()) continue;
    named[kind] = ItemTextOf(*line.attributes[kind]);
    if (!named[kind])
      throw UsageError{AttributeOption(kind) + ": \"" + ShownText(*line.attributes[kind]) +
                       "\" has a character the journal cannot store"};
  }
}

}  // namespace

int ImportCommand(const CommandLine& line, const CommandStreams& streams) {
  std::optional<std::string> named[8];
  NamedAttributes(line, named);

  noticeStream = streams.err;
  if (listFileNames[Bike].empty()) SetListFileNames();
  bool listMissing[8] = {};
  if (line.dryRun) {
    LoadJournal(JournalAccess::Reader, PrintLoadNotice);
  } else {
    if (const std::string warning = RecoverInterruptedChange(); !warning.empty()) PrintLoadNotice(ShownText(warning));
    for (const ListKind kind : kAllLists) listMissing[kind] = !PlatformFileExists(listFileNames[kind]);
    LoadJournal(JournalAccess::Importer, PrintLoadNotice);
  }

  std::vector<std::pair<std::string, std::string>> files;
  for (size_t i = 0; i < line.files.size(); ++i) files.emplace_back(line.files[i], line.paths[i]);
  const int threads = line.threads > 0 ? line.threads : UsableCores();
  ImportStore store(named, threads);
  SourceReader reader(files, line.anySport, threads);
  ImportRun run(line, streams, store, reader);
  for (const auto& source : reader.Arguments()) run.Take(*source);
  if (line.dryRun) {
    const long added = store.Stored();
    std::fprintf(streams.out, "dry run: %ld ride%s would be added; nothing saved\n", added, added == 1 ? "" : "s");
    std::fflush(streams.out);
  }
  run.PrintAccount();

  if (!line.dryRun && store.Stored() > 0) {
    // A storing run leaves the seven list files, as the menu program's first start would.
    std::vector<ListKind> lists;
    for (const ListKind kind : kAllLists)
      if (store.ListChanged(kind) || listMissing[kind]) lists.push_back(kind);
    SaveListsAndRides(lists);
  }
  return run.refused > 0 ? kExitDataRefused : kExitOk;
}

}  // namespace velomar
