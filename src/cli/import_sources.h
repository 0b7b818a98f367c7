// What one import run reads, in the order it prints and stores it: each FILE
// argument; in a folder its entries by name (hidden ones passed over), in a
// zip archive its members by name, a gzip file's content; a ride service's
// bulk export through its activities table; another journal's folder as its
// rides. The reading is done by a pool of threads, one a core; the results
// are taken in order by whoever stores them, so two runs print the same.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/import_rules.h"
#include "cli/import_store.h"

namespace velomar {

// Bytes of one file or member, kept for as long as anything reads them.
class HeldBytes {
 public:
  virtual ~HeldBytes() = default;
  virtual std::string_view Bytes() const = 0;
  // A reader that goes through the bytes once lets go of what it has read.
  virtual void ReleaseBefore(size_t /*offset*/) {}
};

enum class OutcomeKind {
  Rides,       // a recorded file's rides and the sports it passed over
  Table,       // a ride table, read when its turn comes (it may be long)
  Journal,     // another journal's rides
  Container,   // a folder or an archive: its entries follow
  PassedOver,  // no format Velomar reads, inside a folder or an archive
  Refused,
};

struct ImportSource {
  std::string shown;  // as lines name it: the FILE as typed, then /member or /entry
  OutcomeKind kind = OutcomeKind::Refused;
  // Rides
  std::vector<ImportedRide> rides;
  std::vector<std::string> skippedSports;  // "running"
  // Table
  std::shared_ptr<HeldBytes> table;
  bool jsonTable = false;  // an array of JSON objects, else CSV
  // Journal
  std::unique_ptr<OtherJournal> journal;
  // Container: the entries in order; files passed over without an entry of
  // their own (an export's photos and routes); whether it is an archive,
  // which is stored whole or not at all, and why not (empty: it reads well).
  std::vector<std::unique_ptr<ImportSource>> entries;
  long passedOver = 0;
  bool archive = false;
  std::string damage;
  // Refused
  std::string reason;

  // How it is read (set where it is found).
  struct Origin;
  std::unique_ptr<Origin> origin;
  ImportSource* archiveOf = nullptr;  // the innermost archive it is a member of
  bool named = false;                 // a FILE of the command line
  bool anySport = false;              // every activity counts (--any-sport, or chosen by the export's table)
  std::string gear;                   // the export's bike for it (UTF-8)
  int depth = 0;                      // archives it is inside of
  bool done = false;

  ImportSource();
  ~ImportSource();
};

struct ReadingCounts {
  long filesKnown = 0, filesRead = 0, ridesFound = 0;
};

// Reads the sources on `threads` threads. The caller walks the tree in order
// with WaitFor, which returns once a source (and, for an archive, everything
// in it) is read.
class SourceReader {
 public:
  SourceReader(const std::vector<std::pair<std::string, std::string>>& files, bool anySport, int threads);
  ~SourceReader();  // waits for the threads
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  const std::vector<std::unique_ptr<ImportSource>>& Arguments() const { return arguments_; }
  // Waits until the source is read (an archive with all it holds), telling
  // `progress` the counts now and then meanwhile.
  void WaitFor(ImportSource& source, const std::function<void(const ReadingCounts&)>& progress);
  ReadingCounts Counts();

 private:
  void Work();
  void Publish(ImportSource& source, std::vector<ImportSource*>& found);
  void Wait(ImportSource& source, std::unique_lock<std::mutex>& lock,
            const std::function<void(const ReadingCounts&)>& progress);
  void WaitForAll(ImportSource& source, std::unique_lock<std::mutex>& lock,
                  const std::function<void(const ReadingCounts&)>& progress);
  std::vector<std::unique_ptr<ImportSource>> arguments_;
  bool anySport_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ImportSource*> queue_;
  ReadingCounts counts_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  friend struct SourceWork;
};

}  // namespace velomar
