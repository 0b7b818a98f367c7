// The journal's files as one whole: changes that span the ride file and list
// files, the new item that rides pointing at "Add New Option" must not take
// over, and loading for the command line.
#include "core/journal.h"

#include <algorithm>

#include "base/program_exit.h"
#include "base/shown_text.h"
#include "platform/file_change.h"

namespace velomar {

namespace {

std::vector<std::string> JournalFileNames() {
  if (listFileNames[Bike].empty()) SetListFileNames();
  std::vector<std::string> names;
  for (const ListKind kind : kAllLists) names.push_back(listFileNames[kind]);
  names.push_back(kRideFileName);
  return names;
}

// A reader gives up after this many rounds of a writer committing under it.
constexpr int kReadAttempts = 50;

// Rides decoded and handed over in one call (10 KiB).
constexpr size_t kRidesHandedAtOnce = 256;

// Where the rides of a reading go instead of the chain (see ReadJournalRides).
struct RideHandOff {
  const std::function<void()>& start;
  const std::function<void(const RideRecord* rides, size_t count)>& take;
};

// One reading of every file, through `view` for a reader; the notices are
// kept until the reading is known to be of one state of the files. The rides
// form the chain, or go to `handOff` if given.
void ReadJournal(JournalAccess access, const FileView* view, std::vector<std::string>& notices,
                 const RideHandOff* handOff = nullptr) {
  const bool writer = access != JournalAccess::Reader;
  for (const ListKind kind : kAllLists) attributeLists[kind].listCount = 0;
  for (const ListKind kind : kAllLists) {
    const std::string& name = listFileNames[kind];
    if (access == JournalAccess::Writer && !PlatformFileExists(name)) {
      ReplacementFile file(name);
      file.Write(std::string(kAddNewOption) + "\r\n");
      file.Commit();
    }
    std::string overfull;
    ReadListFile(kind, overfull, view);
    if (overfull.empty()) continue;
    if (writer)
      notices.push_back(overfull + " has over 199 items: the whole file is kept in " + KeepBackupCopy(overfull));
    else
      notices.push_back(overfull + " has over 199 items: only the first 199 are read");
  }
  if (handOff != nullptr) {
    handOff->start();
    ReadRideRecords(view, [handOff](const uint8_t* records, size_t count) {
      // A few hundred at a time: one call for many rides, each of them
      // decoded well before the caller reads it.
      RideRecord rides[kRidesHandedAtOnce];
      for (size_t from = 0; from < count; from += kRidesHandedAtOnce) {
        const size_t n = std::min(count - from, kRidesHandedAtOnce);
        DecodeRides(records + from * kRideFileRecordSize, n, rides);
        handOff->take(rides, n);
      }
      return true;
    });
    return;
  }
  // The menu program goes on with the rides that fitted, its backup copy kept;
  // a command would export, sum up or save a part as if it were the whole.
  if (!ReadRideFile(view)) {
    FreeAllRides();
    throw RunTimeError("reading", kRideFileName,
                       "it holds more rides than this run can hold in memory; nothing was done");
  }
}

// Reads until one reading saw one state of the files; a writer that commits
// meanwhile makes it read again.
void ReadJournalAsReader(const std::vector<std::string>& names, std::vector<std::string>& notices,
                         const RideHandOff* handOff = nullptr) {
  for (int attempt = 1;; ++attempt) {
    notices.clear();
    const std::string before = FilesState(names);
    try {
      const FileView view = ViewAsRecovered(names);
      if (!view.warning.empty()) notices.push_back(view.warning);
      ReadJournal(JournalAccess::Reader, &view, notices, handOff);
    } catch (const RunTimeError&) {
      // A file renamed away between finding and opening it: read again.
      if (FilesState(names) == before || attempt == kReadAttempts) throw;
      continue;
    }
    if (FilesState(names) == before) return;
    if (attempt == kReadAttempts) throw RunTimeError("reading", kRideFileName, "the files kept changing while read");
  }
}

void ShowNotices(const std::vector<std::string>& notices, void (*loadNotice)(const std::string& text)) {
  if (loadNotice != nullptr)
    for (const std::string& text : notices) loadNotice(ShownText(text));
}

}  // namespace

std::string RecoverInterruptedChange() { return RecoverFileChange(JournalFileNames()); }

ChangeSurvey SurveyInterruptedChange() { return SurveyFileChange(JournalFileNames()); }

std::string DiscardInterruptedChange() { return DiscardFileChange(); }

void SaveListsAndRides(const std::vector<ListKind>& lists) {
  JournalFileNames();
  FileChange change;
  std::vector<ListKind> written;
  for (const ListKind kind : lists) {
    if (!IsListKind(kind) || std::find(written.begin(), written.end(), kind) != written.end()) continue;
    written.push_back(kind);
    const AttributeList& list = ListOf(kind);
    WriteListFile(change.Replace(listFileNames[kind]), list.items, list.listCount);
  }
  if (firstRide == nullptr)
    change.Erase(kRideFileName);
  else
    WriteRideFile(change.Replace(kRideFileName));
  currentRide = nullptr;
  change.Commit();
}

int AddItemBeforeEntry(ListKind kind, const std::string& text, const RideRecord* forRide, RideRecord* keptCopy,
                       int* ridesMoved) {
  if (ridesMoved != nullptr) *ridesMoved = 0;
  AttributeList& list = ListOf(kind);
  if (list.listCount >= kListSlots) return 0;
  const std::string item = text.substr(0, kItemWidth);
  // The new item takes the entry's number. A list whose file was emptied
  // outside the program has lost its entry; it comes back behind the item.
  int position = 1;
  if (list.listCount == 0) {
    list.items[0] = item;
    list.items[1] = kAddNewOption;
    list.listCount = 2;
  } else {
    position = list.listCount;
    list.items[position] = list.items[position - 1];
    list.items[position - 1] = item;
    ++list.listCount;
  }
  // A ride saved without this attribute holds the entry's number; left alone
  // it would silently take the new item.
  int moved = 0;
  const auto follow = [&](RideRecord& ride) {
    uint8_t& n = ItemNumberOf(ride, kind);
    if (n != position) return;
    n = static_cast<uint8_t>(position + 1);
    ++moved;
  };
  for (RideRecord* ride = firstRide; ride != nullptr; ride = ride->nextRide)
    if (ride != forRide) follow(*ride);
  if (keptCopy != nullptr) follow(*keptCopy);
  if (ridesMoved != nullptr) *ridesMoved = moved;
  return position;
}

void LoadJournal(JournalAccess access, void (*loadNotice)(const std::string& text)) {
  const std::vector<std::string> names = JournalFileNames();
  std::vector<std::string> notices;
  if (access != JournalAccess::Reader)
    ReadJournal(access, nullptr, notices);
  else
    ReadJournalAsReader(names, notices);
  ShowNotices(notices, loadNotice);
}

void ReadJournalRides(void (*loadNotice)(const std::string& text), const std::function<void()>& start,
                      const std::function<void(const RideRecord* rides, size_t count)>& take) {
  const std::vector<std::string> names = JournalFileNames();
  std::vector<std::string> notices;
  const RideHandOff handOff{start, take};
  ReadJournalAsReader(names, notices, &handOff);
  ShowNotices(notices, loadNotice);
}

}  // namespace velomar
