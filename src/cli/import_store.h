// The journal's side of an import: what is already there, and adding the
// rides of one source (a recorded file, a ride table, another journal) to the
// chain and their new items to the lists, all of a source or none of it.
//
// "Already there" has two senses. A recorded file's ride is a duplicate of a
// ride with the same date, miles to 0.01 and time, whatever its texts, so a
// track imported twice, or once through two services, counts once. A row of a
// ride table or a ride of another journal is one only when every stored field
// is equal (date, miles, time, each attribute's text, weight, pulse), and each
// stored ride stands for one such row of a source: two equal rows of one table
// are two rides, and an export imported back gives every ride back.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/import_rules.h"
#include "core/lists.h"
#include "core/rides.h"
#include "exchange/ride_table.h"

namespace velomar {

// The rides and items of another journal, as its files hold them.
struct OtherJournal {
  std::vector<RideRecord> rides;  // links unused
  AttributeList lists[8];         // by ListKind
};

struct SourceCount {
  long imported = 0;
  long already = 0;
};

class ImportStore {
 public:
  // `named`: the attributes given on the command line, as item texts; they
  // take the place of every source's own.
  explicit ImportStore(const std::optional<std::string> (&named)[8], int threads = 1);
  ~ImportStore();
  ImportStore(const ImportStore&) = delete;
  ImportStore& operator=(const ImportStore&) = delete;

  // The rides of one recorded file, each with its attributes' texts: every
  // ride new by date, miles and time is stored. `stored[i]` tells which.
  // Throws RideRefused (a full list), having stored nothing.
  void StoreRecorded(std::vector<ImportedRide>& rides, std::vector<bool>& stored);
  // A ride table, row by row as it is read (a long one in pieces side by side,
  // stored in order); `readTo` is told how far. Throws RideRefused naming the
  // first bad row, having stored nothing of the table.
  SourceCount StoreTable(RideTableReader& reader, const std::function<void(size_t)>& readTo);
  // A JSON ride table (an export --format json), ride by ride as it is
  // parsed, by the same rules. Throws RideRefused naming the first bad ride.
  SourceCount StoreJsonTable(std::string_view json);
  // Throws RideRefused (a full list), having stored nothing.
  SourceCount StoreJournal(const OtherJournal& journal);

  bool ListChanged(int kind) const { return listsChanged_[kind]; }
  long Stored() const { return stored_; }

 private:
  class Batch;
  class TableStore;
  class FullIndex;
  struct ShortKeys;
  FullIndex& Full();
  ShortKeys& Short();
  void Stored(RideRecord* ride);

  std::optional<std::string> named_[8];
  int threads_;  // for reading a long table
  bool listsChanged_[8] = {};
  long stored_ = 0;
  std::unique_ptr<FullIndex> full_;
  std::unique_ptr<ShortKeys> short_;
};

}  // namespace velomar
