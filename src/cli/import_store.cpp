#include "cli/import_store.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "base/program_exit.h"
#include "core/journal.h"
#include "exchange/ride_json.h"
#include "exchange/texts.h"

namespace velomar {

namespace {

RideRefused ListFull(ListKind kind) {
  return RideRefused{std::string("the ") + DescriptorOf(kind).name + " list is full (200 entries)"};
}

// Every stored field of a ride, with each attribute as the number of the
// first item of its text (0: not defined), so that two rides compare equal
// exactly when they would show and export alike.
struct FullKey {
  DayNumber date = 0;
  Real6 miles;
  uint8_t hours = 0, minutes = 0;
  uint8_t items[8] = {};
  int16_t weight = 0;
  uint8_t pulse = 0;
};

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

uint64_t HashOf(const FullKey& k) {
  uint64_t miles = 0, items = 0;
  std::memcpy(&miles, k.miles.bytes, sizeof k.miles.bytes);
  std::memcpy(&items, k.items, sizeof k.items);
  uint64_t h = Mix(static_cast<uint32_t>(k.date) ^ (miles << 32));
  h = Mix(h ^ (miles >> 32) ^ (uint64_t{k.hours} << 16) ^ (uint64_t{k.minutes} << 24) ^
          (uint64_t{static_cast<uint16_t>(k.weight)} << 32) ^ (uint64_t{k.pulse} << 48));
  return Mix(h ^ items);
}

// Rides of one source, held outside the chain until the source has been read
// whole: a refused source leaves nothing behind, and its rides are not yet
// "already there" for one another.
struct PendingRides {
  RideRecord* head = nullptr;
  RideRecord* tail = nullptr;
  void Append(RideRecord* ride) {
    ride->nextRide = nullptr;
    if (tail != nullptr)
      tail->nextRide = ride;
    else
      head = ride;
    tail = ride;
  }
  void Release() {
    for (RideRecord* ride = head; ride != nullptr;) {
      RideRecord* next = ride->nextRide;
      ReleaseRide(ride);
      ride = next;
    }
    head = tail = nullptr;
  }
};

// The seven item numbers, by ListKind, in one go (a table holds millions of rows).
void SetItems(RideRecord& ride, const uint8_t (&items)[8]) {
  for (const ListKind kind : kAllLists) ItemNumberOf(ride, kind) = items[kind];
}

// An attribute left 0 (not defined) gets the number of its list's entry.
void NotDefinedAsEntry(RideRecord& ride, const uint8_t (&entry)[8]) {
  for (const ListKind kind : kAllLists)
    if (uint8_t& item = ItemNumberOf(ride, kind); item == 0) item = entry[kind];
}

// Links a ride into the chain at its date. Rides mostly come in date order,
// after all the journal holds: linked at the end at once, where
// InsertRideByDate would put them after a walk along the chain.
void LinkByDate(RideRecord* ride) {
  if (lastRide == nullptr || lastRide->rideDate <= ride->rideDate) {
    LinkRideAtEnd(ride);
  } else {
    currentRide = ride;
    InsertRideByDate();
  }
  currentRide = nullptr;
}

}  // namespace

// Every stored ride by all its fields: open addressing over the records
// themselves, 16 bytes a ride at most. A ride matched by a row of the source
// being read is claimed (the low bit of its slot) until the source ends.
class ImportStore::FullIndex {
 public:
  FullIndex() {
    Refresh();
    size_t rides = 0;
    for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) ++rides;
    Resize(rides);
    for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide) Insert(r);
  }

  // After the lists changed: each item number's first item of the same text.
  void Refresh() {
    for (const ListKind kind : kAllLists) {
      const AttributeList& list = attributeLists[kind];
      uint8_t* canon = canon_[kind];
      std::memset(canon, 0, 256);
      for (int n = 1; n < list.listCount; ++n) {
        const std::string& text = list.items[n - 1];
        if (text.empty() || text == kAddNewOption) continue;
        canon[n] = static_cast<uint8_t>(ExistingItem(list, text));
      }
    }
  }

  FullKey KeyOf(const RideRecord& r) const {
    FullKey k;
    k.date = r.rideDate;
    k.miles = r.miles;
    k.hours = r.hours;
    k.minutes = r.minutes;
    for (const ListKind kind : kAllLists) k.items[kind] = canon_[kind][ItemNumberOf(r, kind)];
    k.weight = r.weight;
    k.pulse = r.pulse;
    return k;
  }

  void Insert(RideRecord* ride) {
    if ((count_ + 1) * 2 > slots_.size()) Resize(count_ + 1);
    Place(ride, HashOf(KeyOf(*ride)));
    ++count_;
  }

  // Finds a ride equal to `key` that no row of this source has matched yet.
  bool Claim(const FullKey& key) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = HashOf(key) & mask; slots_[at] != 0; at = (at + 1) & mask) {
      if ((slots_[at] & 1) != 0) continue;
      if (!Equal(*reinterpret_cast<const RideRecord*>(slots_[at]), key)) continue;
      slots_[at] |= 1;
      claims_.push_back(at);
      return true;
    }
    return false;
  }

  void EndSource() {
    for (const size_t at : claims_) slots_[at] &= ~uintptr_t{1};
    claims_.clear();
  }

 private:
  bool Equal(const RideRecord& r, const FullKey& k) const {
    if (r.rideDate != k.date || !(r.miles == k.miles) || r.hours != k.hours || r.minutes != k.minutes ||
        r.weight != k.weight || r.pulse != k.pulse)
      return false;
    for (const ListKind kind : kAllLists)
      if (canon_[kind][ItemNumberOf(r, kind)] != k.items[kind]) return false;
    return true;
  }

  void Place(RideRecord* ride, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = reinterpret_cast<uintptr_t>(ride);
  }

  void Resize(size_t rides) {
    size_t size = 1024;
    while (size < rides * 2) size *= 2;
    if (size <= slots_.size()) return;
    std::vector<uintptr_t> old(size, 0);
    old.swap(slots_);
    for (const uintptr_t slot : old)
      if (slot != 0)
        Place(reinterpret_cast<RideRecord*>(slot & ~uintptr_t{1}),
              HashOf(KeyOf(*reinterpret_cast<RideRecord*>(slot & ~uintptr_t{1}))));
  }

  std::vector<uintptr_t> slots_;  // a record's address, its low bit set while claimed; 0 empty
  size_t count_ = 0;
  std::vector<size_t> claims_;
  uint8_t canon_[8][256] = {};
};

struct ImportStore::ShortKeys {
  std::unordered_set<RideKey, RideKeyHash> keys;
};

// One source's rides as they are read, and the new items they need.
class ImportStore::Batch {
 public:
  explicit Batch(ImportStore& store) : store_(store) {
    if (firstRide != nullptr) index_ = &store.Full();
    for (const ListKind kind : kAllLists) firstNew_[kind] = attributeLists[kind].listCount;
  }
  ~Batch() {
    pending_.Release();
    if (index_ != nullptr) index_->EndSource();
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // The number an item text (code page 437) has, or will have once the
  // source is stored; 0 for none. Throws RideRefused when the list is full.
  uint8_t ItemFor(ListKind kind, const std::string& text) {
    if (text.empty() || text == kAddNewOption) return 0;
    if (const int existing = ExistingItem(attributeLists[kind], text); existing != 0)
      return static_cast<uint8_t>(existing);
    std::vector<std::string>& added = new_[kind];
    for (size_t k = 0; k < added.size(); ++k)
      if (added[k] == text) return static_cast<uint8_t>(firstNew_[kind] + static_cast<int>(k));
    if (attributeLists[kind].listCount + added.size() + 1 > static_cast<size_t>(kListSlots)) throw ListFull(kind);
    added.push_back(text);
    return static_cast<uint8_t>(firstNew_[kind] + static_cast<int>(added.size()) - 1);
  }

  void Add(const ExportedValues& v, const uint8_t (&items)[8]) {
    FullKey key;
    key.date = v.date;
    key.miles = v.miles;
    key.hours = v.hours;
    key.minutes = v.minutes;
    std::memcpy(key.items, items, sizeof key.items);
    key.weight = v.weight;
    key.pulse = v.pulse;
    if (index_ != nullptr && index_->Claim(key)) {
      ++count_.already;
      return;
    }
    RideRecord* ride = AllocateRide();
    if (ride == nullptr) throw RunTimeError("storing", "a new ride", "out of memory");
    ride->rideDate = v.date;
    ride->miles = v.miles;
    ride->hours = v.hours;
    ride->minutes = v.minutes;
    SetItems(*ride, items);
    ride->weight = v.weight;
    ride->pulse = v.pulse;
    pending_.Append(ride);
    ++count_.imported;
  }

  SourceCount Commit() {
    uint8_t entry[8] = {};
    for (const ListKind kind : kAllLists) {
      for (const std::string& text : new_[kind]) AddItemBeforeEntry(kind, text, nullptr);
      if (!new_[kind].empty()) store_.listsChanged_[kind] = true;
      entry[kind] = attributeLists[kind].listCount;
    }
    if (store_.full_ != nullptr) store_.full_->Refresh();
    for (RideRecord* ride = pending_.head; ride != nullptr;) {
      RideRecord* next = ride->nextRide;
      NotDefinedAsEntry(*ride, entry);
      LinkByDate(ride);
      store_.Stored(ride);
      ride = next;
    }
    pending_.head = pending_.tail = nullptr;
    return count_;
  }

 private:
  ImportStore& store_;
  FullIndex* index_ = nullptr;
  int firstNew_[8] = {};
  std::vector<std::string> new_[8];
  PendingRides pending_;
  SourceCount count_;
};

ImportStore::ImportStore(const std::optional<std::string> (&named)[8], int threads) : threads_(threads) {
  for (const ListKind kind : kAllLists) named_[kind] = named[kind];
}

ImportStore::~ImportStore() = default;

ImportStore::FullIndex& ImportStore::Full() {
  if (full_ == nullptr) full_ = std::make_unique<FullIndex>();
  return *full_;
}

ImportStore::ShortKeys& ImportStore::Short() {
  if (short_ == nullptr) {
    short_ = std::make_unique<ShortKeys>();
    for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) short_->keys.insert(KeyOf(*r));
  }
  return *short_;
}

void ImportStore::Stored(RideRecord* ride) {
  ++stored_;
  if (full_ != nullptr) full_->Insert(ride);
  if (short_ != nullptr) short_->keys.insert(KeyOf(*ride));
}

namespace {

// Every new item a file's rides need must fit before the first is added.
void CheckListsHaveRoom(const std::vector<const ImportedRide*>& rides) {
  for (const ListKind kind : kAllLists) {
    const AttributeList& list = attributeLists[kind];
    std::vector<std::string> added;
    for (const ImportedRide* ride : rides) {
      const std::optional<std::string>& text = ride->texts[kind];
      if (!text || text->empty() || *text == kAddNewOption || ExistingItem(list, *text) != 0) continue;
      if (std::find(added.begin(), added.end(), *text) == added.end()) added.push_back(*text);
    }
    if (list.listCount + added.size() > static_cast<size_t>(kListSlots)) throw ListFull(kind);
  }
}

// Links one ride into the chain, each attribute an existing item, a new one
// before "Add New Option", or that entry (not defined).
RideRecord* StoreRide(const ImportedRide& ride, bool listsChanged[8]) {
  RideRecord* record = AllocateRide();
  if (record == nullptr) throw RunTimeError("storing", "a new ride", "out of memory");
  *record = RideRecord{};
  record->rideDate = ride.date;
  record->miles = ride.miles;
  record->hours = ride.hours;
  record->minutes = ride.minutes;
  record->weight = ride.weight;
  record->pulse = ride.pulse;
  for (const ListKind kind : kAllLists) {
    AttributeList& list = attributeLists[kind];
    int item = list.listCount;
    if (const std::optional<std::string>& text = ride.texts[kind]; text && !text->empty() && *text != kAddNewOption) {
      item = ExistingItem(list, *text);
      if (item == 0) {
        item = AddItemBeforeEntry(kind, *text, record);
        listsChanged[kind] = true;
      }
    }
    ItemNumberOf(*record, kind) = static_cast<uint8_t>(item);
  }
  LinkByDate(record);
  return record;
}

}  // namespace

void ImportStore::StoreRecorded(std::vector<ImportedRide>& rides, std::vector<bool>& stored) {
  ShortKeys& keys = Short();
  stored.assign(rides.size(), false);
  std::vector<const ImportedRide*> fresh;
  std::unordered_set<RideKey, RideKeyHash> ofThisFile;
  for (size_t i = 0; i < rides.size(); ++i) {
    ImportedRide& ride = rides[i];
    for (const ListKind kind : kAllLists)
      if (named_[kind]) ride.texts[kind] = named_[kind];
    const RideKey key = KeyOf(ride);
    if (keys.keys.contains(key) || !ofThisFile.insert(key).second) continue;
    fresh.push_back(&ride);
    stored[i] = true;
  }
  CheckListsHaveRoom(fresh);
  bool changed[8] = {};
  for (const ImportedRide* ride : fresh) Stored(StoreRide(*ride, changed));
  bool any = false;
  for (const ListKind kind : kAllLists) {
    listsChanged_[kind] = listsChanged_[kind] || changed[kind];
    any = any || changed[kind];
  }
  if (any && full_ != nullptr) full_->Refresh();
}

namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// What one list's texts of a table stand for: its item numbers, or a named
// attribute's in place of them (each text still has to be one the journal
// can store). Each distinct text is decoded once.
struct TextItems {
  std::unordered_map<std::string, uint8_t, TextHash, std::equal_to<>> known;
  // The texts met last, looked through before the table: a journal's rows
  // mostly go round a few bikes and places.
  struct Recent {
    std::string text;
    uint8_t item = 0;
  };
  Recent recent[8];
  size_t used = 0, next = 0;
};

}  // namespace

namespace {

// A piece of a table whose rows a thread of its own has read and checked,
// texts too, leaving the journal only to number each distinct text of the
// piece, in order: a row's texts are numbers of the piece's distinct texts of
// their list, in the order they first come (0: empty).
struct TablePiece {
  std::string_view bytes;
  std::vector<ExportedValues> values;
  std::vector<std::array<uint32_t, kRideTextCount>> texts;
  std::vector<std::string> distinct[kRideTextCount];  // [0] stands for the empty text
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> numbers[kRideTextCount];
  std::vector<int> rows;  // counted from the piece's start
  int records = 0;
  bool failed = false;  // at some row: the piece is read again in order, for the reason
  size_t index = 0;     // of the piece the slot holds
  bool done = false;

  uint32_t NumberOf(int t, std::string_view text) {
    if (text.empty()) return 0;
    if (const auto found = numbers[t].find(text); found != numbers[t].end()) return found->second;
    // A text the journal cannot store fails the piece where it first comes.
    if (!ItemTextOf(text)) throw RideRefused{};
    const auto number = static_cast<uint32_t>(distinct[t].size());
    distinct[t].emplace_back(text);
    numbers[t].emplace(text, number);
    return number;
  }
};

// Reads a piece into a slot that keeps what it holds from one piece to the
// next: the buffers are made once, not once a piece.
void ReadPiece(TablePiece& piece, bool km) {
  RideTableReader reader(piece.bytes, km, 1);
  RideRowView row;
  piece.values.clear();
  piece.texts.clear();
  piece.rows.clear();
  for (int t = 0; t < kRideTextCount; ++t) {
    piece.distinct[t].assign(1, std::string());
    piece.numbers[t].clear();
  }
  piece.failed = false;
  // A short row is some 30 bytes.
  const size_t rows = piece.bytes.size() / 30 + 1;
  piece.values.reserve(rows);
  piece.texts.reserve(rows);
  piece.rows.reserve(rows);
  try {
    while (reader.Next(row)) {
      piece.values.push_back(
          CheckExportedValues(row.year, row.month, row.day, row.miles, row.hours, row.minutes, row.weight, row.pulse));
      std::array<uint32_t, kRideTextCount>& texts = piece.texts.emplace_back();
      for (int t = 0; t < kRideTextCount; ++t) texts[static_cast<size_t>(t)] = piece.NumberOf(t, row.texts[t]);
      piece.rows.push_back(row.row);
    }
  } catch (const ExchangeError&) {
    piece.failed = true;
  } catch (const RideRefused&) {
    piece.failed = true;
  }
  piece.records = reader.Row();
}

constexpr size_t kPieceBytes = 256 * 1024;

}  // namespace

// A table's rows as they come into one Batch, texts looked up once each.
class ImportStore::TableStore {
 public:
  explicit TableStore(ImportStore& store) : store_(store), batch_(store) {
    for (const ListKind kind : kAllLists)
      if (store.named_[kind]) namedItem_[kind] = batch_.ItemFor(kind, *store.named_[kind]);
  }

  // The rows of a reader, one after another; throws RideRefused for the first bad one.
  void Rows(RideTableReader& reader, const std::function<void(size_t)>& readTo) {
    RideRowView row;
    long rows = 0;
    try {
      while (reader.Next(row)) {
        Add(row);
        if ((++rows & 0xFFFF) == 0 && readTo) readTo(reader.Position());
      }
    } catch (const ExchangeError& e) {
      throw RideRefused{e.what()};
    }
  }

  void Pieces(RideTableReader& header, int threads, const std::function<void(size_t)>& readTo);

  // A row read whole: its values checked, then its texts.
  void Add(const RideRowView& row) {
    ExportedValues values;
    try {
      values =
          CheckExportedValues(row.year, row.month, row.day, row.miles, row.hours, row.minutes, row.weight, row.pulse);
    } catch (const RideRefused& e) {
      throw RideRefused{TablePlace(row.row, row.json).Text() + ": " + e.reason};
    }
    Add(values, row.texts, TablePlace(row.row, row.json));
  }

  void Add(const ExportedValues& values, const std::string_view* texts, TablePlace row) {
    uint8_t items[8] = {};
    for (const ListKind kind : kAllLists) items[kind] = ItemOf(kind, texts[RideTextOf(kind)], row);
    batch_.Add(values, items);
  }

  SourceCount Commit() { return batch_.Commit(); }

 private:
  // The item of each distinct text of a piece, in the order the texts first
  // come, as row by row would give them. False when a list is full: the
  // piece is read again row by row, for the list a reading in one go names.
  bool Number(const TablePiece& piece) {
    try {
      for (const ListKind kind : kAllLists) {
        const auto t = static_cast<size_t>(RideTextOf(kind));
        std::vector<uint8_t>& items = items_[t];
        items.resize(piece.distinct[t].size());
        items[0] = store_.named_[kind] ? namedItem_[kind] : 0;
        for (size_t d = 1; d < items.size(); ++d) items[d] = ItemOf(kind, piece.distinct[t][d], 0);
      }
    } catch (const RideRefused&) {
      return false;
    }
    return true;
  }

  uint8_t ItemOf(ListKind kind, std::string_view utf8, TablePlace row) {
    if (utf8.empty()) return store_.named_[kind] ? namedItem_[kind] : 0;
    TextItems& t = texts_[kind];
    for (size_t r = 0; r < t.used; ++r)
      if (t.recent[r].text == utf8) return t.recent[r].item;
    uint8_t item = 0;
    if (const auto found = t.known.find(utf8); found != t.known.end()) {
      item = found->second;
    } else {
      const std::optional<std::string> text = ItemTextOf(utf8);
      if (!text) throw RideRefused{RideTextRefusal(row, RideTextOf(kind), utf8).what()};
      item = store_.named_[kind] ? namedItem_[kind] : batch_.ItemFor(kind, *text);
      t.known.emplace(utf8, item);
    }
    TextItems::Recent& slot = t.recent[t.next];
    t.next = (t.next + 1) % std::size(t.recent);
    t.used = std::max(t.used, t.next == 0 ? std::size(t.recent) : t.next);
    slot.text.assign(utf8);
    slot.item = item;
    return item;
  }

  ImportStore& store_;
  Batch batch_;
  uint8_t namedItem_[8] = {};
  TextItems texts_[8];
  std::vector<uint8_t> items_[kRideTextCount];  // of a piece's distinct texts
};

namespace {

// Threads that read the pieces of a table a few ahead of the one being
// stored, each into a slot of a ring; they stop and are joined however the
// storing ends.
class PieceReaders {
 public:
  PieceReaders(const std::vector<std::string_view>& pieces, bool km, int threads)
      : pieces_(pieces), km_(km), slots_(static_cast<size_t>(threads) + 2) {
    for (int t = 0; t < threads; ++t) threads_.emplace_back([this] { Work(); });
  }
  ~PieceReaders() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  PieceReaders(const PieceReaders&) = delete;
  PieceReaders& operator=(const PieceReaders&) = delete;

  TablePiece& WaitFor(size_t index) {
    TablePiece& slot = slots_[index % slots_.size()];
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return slot.done && slot.index == index; });
    return slot;
  }
  // The piece is stored: its slot takes another.
  void Stored(TablePiece& slot) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.done = false;
      ++stored_;
    }
    room_.notify_one();
  }

 private:
  // One waits for a piece, the others for room: each wakes only who can go on.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      room_.wait(lock, [&] { return stopping_ || next_ >= pieces_.size() || next_ < stored_ + slots_.size(); });
      if (stopping_ || next_ >= pieces_.size()) return;
      const size_t index = next_++;
      TablePiece& slot = slots_[index % slots_.size()];
      lock.unlock();
      slot.bytes = pieces_[index];
      ReadPiece(slot, km_);
      lock.lock();
      slot.index = index;
      slot.done = true;
      ready_.notify_one();
    }
  }

  const std::vector<std::string_view>& pieces_;
  bool km_;
  std::vector<TablePiece> slots_;
  size_t next_ = 0, stored_ = 0;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<std::thread> threads_;
};

}  // namespace

// The pieces are read side by side and stored in order; the first bad row is
// found by reading its piece again in order, so the reason names the same row
// a reading in one go would.
void ImportStore::TableStore::Pieces(RideTableReader& header, int threads, const std::function<void(size_t)>& readTo) {
  const std::string_view records = header.Rest();
  const std::vector<std::string_view> bytes = CsvPieces(records, kPieceBytes);
  PieceReaders readers(bytes, header.Km(), threads);
  int firstRow = 2;  // the header is row 1
  for (size_t i = 0; i < bytes.size(); ++i) {
    TablePiece& piece = readers.WaitFor(i);
    if (piece.failed || !Number(piece)) {
      RideTableReader again(piece.bytes, header.Km(), firstRow);
      Rows(again, {});
    } else {
      for (size_t r = 0; r < piece.values.size(); ++r) {
        uint8_t items[8] = {};
        for (const ListKind kind : kAllLists) {
          const auto t = static_cast<size_t>(RideTextOf(kind));
          items[kind] = items_[t][piece.texts[r][t]];
        }
        batch_.Add(piece.values[r], items);
      }
    }
    firstRow += piece.records;
    readers.Stored(piece);
    if (readTo) readTo(static_cast<size_t>(bytes[i].data() + bytes[i].size() - records.data()));
  }
}

SourceCount ImportStore::StoreTable(RideTableReader& reader, const std::function<void(size_t)>& readTo) {
  TableStore table(*this);
  // A short table is read in one go: the threads would cost more than they save.
  if (threads_ > 1 && reader.Rest().size() > 4 * kPieceBytes)
    table.Pieces(reader, threads_, readTo);
  else
    table.Rows(reader, readTo);
  return table.Commit();
}

SourceCount ImportStore::StoreJsonTable(std::string_view json) {
  TableStore table(*this);
  try {
    ReadRideJson(json, [&](const RideRowView& row) { table.Add(row); });
  } catch (const ExchangeError& e) {
    throw RideRefused{e.what()};
  }
  return table.Commit();
}

SourceCount ImportStore::StoreJournal(const OtherJournal& journal) {
  Batch batch(*this);
  // Its item numbers as ours, found when a ride first needs one (-1: not yet).
  int ours[8][256];
  for (auto& list : ours)
    for (int& n : list) n = -1;
  const auto itemOf = [&](ListKind kind, uint8_t theirs) -> uint8_t {
    int& mine = ours[kind][theirs];
    if (mine < 0) {
      const AttributeList& list = journal.lists[kind];
      const std::string& text = named_[kind]                             ? *named_[kind]
                                : theirs >= 1 && theirs < list.listCount ? list.items[theirs - 1]
                                                                         : std::string();
      mine = batch.ItemFor(kind, text);
    }
    return static_cast<uint8_t>(mine);
  };
  for (const RideRecord& r : journal.rides) {
    ExportedValues values;
    values.date = r.rideDate;
    values.miles = r.miles;
    values.hours = r.hours;
    values.minutes = r.minutes;
    values.weight = r.weight;
    values.pulse = r.pulse;
    uint8_t items[8] = {};
    for (const ListKind kind : kAllLists) items[kind] = itemOf(kind, ItemNumberOf(r, kind));
    batch.Add(values, items);
  }
  return batch.Commit();
}

}  // namespace velomar
