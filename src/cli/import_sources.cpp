#include "cli/import_sources.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "base/program_exit.h"
#include "base/shown_text.h"
#include "core/lists.h"
#include "core/rides.h"
#include "exchange/activity.h"
#include "exchange/archive.h"
#include "exchange/ride_json.h"
#include "exchange/strava_table.h"
#include "exchange/texts.h"
#include "platform/file_change.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/user_file.h"

namespace velomar {

namespace fs = std::filesystem;

struct ImportSource::Origin {
  enum Kind { Path, Member, Ready } kind = Ready;
  std::string path;                       // Path: a file or a folder
  std::shared_ptr<ArchiveInput> archive;  // Member: the archive's bytes, shared by the readers of its members
  uint64_t index = 0;
};

ImportSource::ImportSource() = default;
ImportSource::~ImportSource() = default;

namespace {

// Zips in zips are read as far as this; deeper is no export, but a trap.
constexpr int kDeepestArchive = 8;

const char* const kUnknownFormat =
    "not a FIT activity, GPX track, TCX activity, exported CSV or JSON file, nor a zip or gzip file of them";

// A ride table named or found in a folder, read whole and let go of behind
// its reader.
class FileBytes : public HeldBytes {
 public:
  explicit FileBytes(const UserFile& file) : content_(file) {}
  std::string_view Bytes() const override { return content_.Bytes(); }
  void ReleaseBefore(size_t offset) override { content_.ReleaseBefore(offset); }

 private:
  FileContent content_;
};

class StringBytes : public HeldBytes {
 public:
  explicit StringBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string_view Bytes() const override { return bytes_; }

 private:
  std::string bytes_;
};

// An archive unpacked from another, or from a gzip file.
class StringInput : public ArchiveInput {
 public:
  explicit StringInput(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() const override { return bytes_.size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t size) const override {
    if (offset >= bytes_.size()) return 0;
    const size_t n = std::min<size_t>(size, bytes_.size() - static_cast<size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::string bytes_;
};

// An archive named or found in a folder: read where libzip asks, so what is
// passed over (photos) costs only its first bytes and memory holds no
// gigabytes of history.
class FileInput : public ArchiveInput {
 public:
  explicit FileInput(std::unique_ptr<UserFile> file) : file_(std::move(file)) {}
  uint64_t Size() const override { return file_->Size(); }
  size_t ReadAt(uint64_t offset, void* buffer, size_t size) const override {
    return file_->ReadAt(offset, buffer, size);
  }

 private:
  std::unique_ptr<UserFile> file_;
};

// Each thread keeps the archive it read a member of last open, since the
// members of one archive mostly come one after another.
struct ZipCache {
  std::shared_ptr<ArchiveInput> of;
  std::unique_ptr<ZipArchive> zip;
  ZipArchive& Open(const std::shared_ptr<ArchiveInput>& archive) {
    if (of != archive) {
      zip.reset();
      of.reset();
      zip = std::make_unique<ZipArchive>(*archive);
      of = archive;
    }
    return *zip;
  }
};

// Whether bytes are worth unpacking whole: a format Velomar reads, or a container.
bool Readable(std::string_view prefix) {
  return ContainerKindOf(prefix) != ContainerKind::None || DetectFormat(prefix) != ExchangeFormat::Unknown;
}

std::string Joined(const std::string& shown, std::string_view name) {
  if (!shown.empty() && shown.back() == '/') return shown + std::string(name);
  return shown + "/" + std::string(name);
}

// A text for a list item that the code page may not hold whole: the
// characters it lacks become '?', so an export's bike named with an emoji
// still goes in.
std::string ItemTextShown(std::string_view utf8) {
  if (const std::optional<std::string> text = ItemTextOf(utf8)) return *text;
  std::string out;
  const std::string shown = ShownText(utf8);
  for (size_t i = 0; i < shown.size();) {
    size_t length = 1;
    const auto lead = static_cast<uint8_t>(shown[i]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    const std::optional<std::string> one = Utf8ToCp437(std::string_view(shown).substr(i, length));
    out += one ? *one : "?";
    i += length;
  }
  if (out.size() > static_cast<size_t>(kItemWidth)) out.resize(kItemWidth);
  return out;
}

// A ride table, CSV or JSON. An empty JSON array is an export of no ride
// when named, but inside an archive or a folder just as likely another
// tool's empty list: passed over there.
bool IsTable(const ImportSource& source, std::string_view bytes, ExchangeFormat format) {
  if (format == ExchangeFormat::Csv) return true;
  return format == ExchangeFormat::Json && (source.named || !IsEmptyJsonArray(bytes));
}

void TakeTable(ImportSource& source, std::shared_ptr<HeldBytes> bytes, ExchangeFormat format) {
  source.kind = OutcomeKind::Table;
  source.table = std::move(bytes);
  source.jsonTable = format == ExchangeFormat::Json;
}

void Refuse(ImportSource& source, const std::string& reason) {
  source.kind = OutcomeKind::Refused;
  source.reason = reason;
}

// The rides of a recorded file, each of its local dates one. A file that is
// no activity (a watch's settings or courses) is no ride, like a photo:
// passed over inside a folder or an archive, refused when named.
void ReadRecorded(ImportSource& source, std::string&& bytes, ExchangeFormat format) {
  ActivityReading reading;
  try {
    reading = ReadActivities(std::move(bytes), format, source.anySport);
  } catch (const NotAnActivity&) {
    if (source.named) throw;
    source.kind = OutcomeKind::PassedOver;
    return;
  }
  std::vector<ImportedRide> rides;
  for (const Activity& a : reading.rides) {
    ImportedRide ride = RideFromDeviceValues(a.startUtc, a.distanceMetres, a.ridingSeconds);
    if (!source.gear.empty()) ride.texts[Bike] = ItemTextShown(source.gear);
    rides.push_back(std::move(ride));
  }
  source.kind = OutcomeKind::Rides;
  source.rides = std::move(rides);
  source.skippedSports = std::move(reading.skippedSports);
}

}  // namespace

// What a thread does with one source; its entries, once found, go to the
// front of the queue, so an archive's members are read before its neighbours.
struct SourceWork {
  SourceReader& reader;
  ZipCache& cache;
  std::vector<ImportSource*> found;

  ImportSource& AddEntry(ImportSource& container, std::string shown) {
    auto entry = std::make_unique<ImportSource>();
    entry->shown = std::move(shown);
    entry->archiveOf = container.archive ? &container : container.archiveOf;
    entry->depth = container.depth;
    entry->anySport = reader.anySport_;
    ImportSource& added = *entry;
    container.entries.push_back(std::move(entry));
    return added;
  }

  ImportSource& AddPath(ImportSource& container, std::string shown, std::string path) {
    ImportSource& entry = AddEntry(container, std::move(shown));
    entry.origin = std::make_unique<ImportSource::Origin>();
    entry.origin->kind = ImportSource::Origin::Path;
    entry.origin->path = std::move(path);
    found.push_back(&entry);
    return entry;
  }

  ImportSource& AddMember(ImportSource& container, std::string shown, const std::shared_ptr<ArchiveInput>& archive,
                          uint64_t index) {
    ImportSource& entry = AddEntry(container, std::move(shown));
    entry.depth = container.depth + 1;
    entry.origin = std::make_unique<ImportSource::Origin>();
    entry.origin->kind = ImportSource::Origin::Member;
    entry.origin->archive = archive;
    entry.origin->index = index;
    found.push_back(&entry);
    return entry;
  }

  // An entry already known: it needs no thread.
  ImportSource& AddReady(ImportSource& container, std::string shown) {
    ImportSource& entry = AddEntry(container, std::move(shown));
    entry.done = true;
    return entry;
  }

  void Read(ImportSource& source);
  void ReadPath(ImportSource& source);
  void ReadMember(ImportSource& source);
  void Classify(ImportSource& source, std::string bytes);
  void OpenZip(ImportSource& source, std::shared_ptr<ArchiveInput> input);
  void ListZip(ImportSource& source, std::shared_ptr<ArchiveInput> input);
  void OpenFolder(ImportSource& source, const std::string& path);
  // The export's activities, row by row; `origin` finds the file a row names.
  void ReadExport(ImportSource& source, std::string_view table, std::set<std::string>& named,
                  const std::function<bool(const std::string&, ImportSource&)>& addFile);
};

void SourceWork::Read(ImportSource& source) {
  try {
    if (source.origin->kind == ImportSource::Origin::Path)
      ReadPath(source);
    else
      ReadMember(source);
  } catch (const ArchiveDamaged& e) {
    // A member that does not unpack: the archive it is in is damaged.
    Refuse(source, e.what());
    if (ImportSource* archive = source.archiveOf) {
      // Under the reader's lock: the members of one archive are read side by side.
      std::lock_guard<std::mutex> lock(reader.mutex_);
      if (archive->damage.empty()) archive->damage = std::string(e.what()) + " (" + source.shown + ")";
    }
  } catch (const RideRefused& e) {
    Refuse(source, e.reason);
  } catch (const ExchangeError& e) {
    Refuse(source, e.what());
  } catch (const RunTimeError& e) {
    Refuse(source, "cannot be read: " + e.reason);
  } catch (const std::exception& e) {
    // Memory out on a huge file, above all.
    Refuse(source, std::string("cannot be read: ") + e.what());
  }
}

void SourceWork::ReadPath(ImportSource& source) {
  const std::string& path = source.origin->path;
  if (IsFolder(path)) {
    OpenFolder(source, path);
    return;
  }
  auto file = std::make_unique<UserFile>(path);
  std::string bytes(kSniffBytes, '\0');
  bytes.resize(file->ReadAt(0, bytes.data(), bytes.size()));
  const ContainerKind container = ContainerKindOf(bytes);
  if (container == ContainerKind::Zip) {
    OpenZip(source, std::make_shared<FileInput>(std::move(file)));
    return;
  }
  if (const ExchangeFormat format = container == ContainerKind::None ? DetectFormat(bytes) : ExchangeFormat::Unknown;
      IsTable(source, bytes, format)) {
    TakeTable(source, std::make_shared<FileBytes>(*file), format);
    return;
  }
  if (bytes.size() == kSniffBytes) bytes += file->ReadFrom(bytes.size());
  Classify(source, std::move(bytes));
}

void SourceWork::ReadMember(ImportSource& source) {
  ZipArchive& zip = cache.Open(source.origin->archive);
  const uint64_t index = source.origin->index;
  std::string bytes = zip.Read(index, kSniffBytes);
  if (ContainerKindOf(bytes) == ContainerKind::Gzip) {
    // What is packed inside is told by its own first bytes, without unpacking it all.
    const std::string packed = zip.Read(index);
    if (!Readable(Gunzip(packed, kSniffBytes))) {
      source.kind = OutcomeKind::PassedOver;
      return;
    }
    bytes = Gunzip(packed);
  } else if (!Readable(bytes)) {
    source.kind = OutcomeKind::PassedOver;
    return;
  } else if (bytes.size() == kSniffBytes) {
    bytes = zip.Read(index);
  }
  Classify(source, std::move(bytes));
}

void SourceWork::Classify(ImportSource& source, std::string bytes) {
  for (;;) {
    const ContainerKind container = ContainerKindOf(bytes);
    if (container == ContainerKind::None) break;
    if (source.depth >= kDeepestArchive)
      throw ExchangeError("archives nested deeper than " + std::to_string(kDeepestArchive));
    if (container == ContainerKind::Zip) {
      OpenZip(source, std::make_shared<StringInput>(std::move(bytes)));
      return;
    }
    bytes = Gunzip(bytes);
    ++source.depth;
  }
  const ExchangeFormat format = DetectFormat(bytes);
  if (IsTable(source, bytes, format)) {
    TakeTable(source, std::make_shared<StringBytes>(std::move(bytes)), format);
  } else if (format == ExchangeFormat::Unknown || format == ExchangeFormat::Json) {
    if (source.named)
      Refuse(source, kUnknownFormat);
    else
      source.kind = OutcomeKind::PassedOver;
  } else {
    ReadRecorded(source, std::move(bytes), format);
  }
}

void SourceWork::OpenZip(ImportSource& source, std::shared_ptr<ArchiveInput> input) {
  source.kind = OutcomeKind::Container;
  source.archive = true;
  try {
    ListZip(source, std::move(input));
  } catch (const ArchiveDamaged& e) {
    // This archive's own fault: it is refused, not the one it is in.
    source.entries.clear();
    found.clear();
    source.passedOver = 0;
    Refuse(source, e.what());
  }
}

void SourceWork::ListZip(ImportSource& source, std::shared_ptr<ArchiveInput> archive) {
  ZipArchive zip(*archive);
  const std::vector<ZipArchive::Member> members = zip.MembersByName();
  const auto table = std::find_if(members.begin(), members.end(),
                                  [](const ZipArchive::Member& m) { return m.name == "activities.csv"; });
  if (table != members.end() && IsStravaActivitiesTable(zip.Read(table->index, kSniffBytes))) {
    std::set<std::string> named;
    ReadExport(source, zip.Read(table->index), named, [&](const std::string& name, ImportSource& row) {
      const auto member =
          std::find_if(members.begin(), members.end(), [&](const ZipArchive::Member& m) { return m.name == name; });
      if (member == members.end()) return false;
      ImportSource& entry = AddMember(source, row.shown, archive, member->index);
      entry.anySport = true;
      entry.gear = row.gear;
      return true;
    });
    for (const ZipArchive::Member& m : members)
      if (m.name != table->name && !named.contains(m.name)) ++source.passedOver;
    return;
  }
  for (const ZipArchive::Member& m : members) AddMember(source, Joined(source.shown, m.name), archive, m.index);
}

namespace {

// The entries of a folder in byte order of their names, hidden ones left out.
std::vector<fs::directory_entry> Entries(const std::string& path) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  fs::directory_iterator it(path, error);
  if (error) throw RunTimeError("reading", path, error.message());
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) throw RunTimeError("reading", path, error.message());
    if (it->path().filename().string().starts_with(".")) continue;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  return entries;
}

bool IsRegular(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool IsFileEntry(const fs::directory_entry& entry) { return IsRegular(entry.path()); }

// A folder's entry of that name, its case not minding, as a journal's files
// are found: the exact spelling first, else the first in byte order.
std::optional<std::string> FileNamed(const std::vector<fs::directory_entry>& entries, const std::string& name) {
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::optional<std::string> found;
  for (const fs::directory_entry& e : entries) {
    const std::string entryName = e.path().filename().string();
    if (!IsFileEntry(e) || lower(entryName) != lower(name)) continue;
    if (entryName == name) return e.path().string();
    if (!found) found = e.path().string();
  }
  return found;
}

// Files below a folder, hidden ones and links to folders left out.
void EveryFile(const std::string& path, const std::string& relative, std::vector<std::string>& files) {
  for (const fs::directory_entry& e : Entries(path)) {
    const std::string name =
        relative.empty() ? e.path().filename().string() : relative + "/" + e.path().filename().string();
    std::error_code error;
    if (e.is_directory(error) && !e.is_symlink(error))
      EveryFile(e.path().string(), name, files);
    else if (!e.is_directory(error))
      files.push_back(name);
  }
}

std::unique_ptr<OtherJournal> ReadOtherJournal(const std::string& folder, const std::string& rideFile) {
  // Folders hold hidden entries too: the change record is one.
  std::error_code error;
  if (fs::exists(fs::path(folder) / kChangeRecordName, error))
    throw RideRefused{"a change of that journal is under way; open it in Velomar once to finish it"};
  auto journal = std::make_unique<OtherJournal>();
  const std::string bytes = ReadRegularFile(rideFile);
  const size_t count = bytes.size() / kRideFileRecordSize;
  journal->rides.resize(count);
  for (size_t i = 0; i < count; ++i)
    DecodeRide(reinterpret_cast<const uint8_t*>(bytes.data()) + i * kRideFileRecordSize, journal->rides[i]);
  const std::vector<fs::directory_entry> entries = Entries(folder);
  if (listFileNames[Bike].empty()) SetListFileNames();
  for (const ListKind kind : kAllLists) {
    const std::optional<std::string> file = FileNamed(entries, listFileNames[kind]);
    ReadListBytes(file ? ReadRegularFile(*file) : std::string(), journal->lists[kind]);
  }
  return journal;
}

}  // namespace

void SourceWork::OpenFolder(ImportSource& source, const std::string& path) {
  const std::vector<fs::directory_entry> entries = Entries(path);
  if (const std::optional<std::string> rideFile = FileNamed(entries, kRideFileName)) {
    source.kind = OutcomeKind::Journal;
    source.journal = ReadOtherJournal(path, *rideFile);
    return;
  }
  source.kind = OutcomeKind::Container;
  const std::string table = (fs::path(path) / "activities.csv").string();
  if (IsRegular(table)) {
    const std::string tableBytes = ReadRegularFile(table);
    if (IsStravaActivitiesTable(tableBytes)) {
      std::set<std::string> named;
      ReadExport(source, tableBytes, named, [&](const std::string& name, ImportSource& row) {
        // A name that leaves the export is none of its files.
        if (name.starts_with("/") || name == ".." || name.starts_with("../") || name.find("/../") != std::string::npos)
          return false;
        const std::string file = (fs::path(path) / name).string();
        if (!IsRegular(file)) return false;
        ImportSource& entry = AddPath(source, row.shown, file);
        entry.anySport = true;
        entry.gear = row.gear;
        return true;
      });
      std::vector<std::string> files;
      EveryFile(path, "", files);
      for (const std::string& f : files)
        if (f != "activities.csv" && !named.contains(f)) ++source.passedOver;
      return;
    }
  }
  for (const fs::directory_entry& e : entries) {
    std::error_code error;
    const std::string shown = Joined(source.shown, e.path().filename().string());
    // A link to a folder is not followed: it could lead round in a circle.
    if (e.is_symlink(error) && e.is_directory(error))
      ++source.passedOver;
    else if (e.is_directory(error) || e.is_regular_file(error))
      AddPath(source, shown, e.path().string());
    else
      ++source.passedOver;  // a FIFO, a device, a link to nothing
  }
}

void SourceWork::ReadExport(ImportSource& source, std::string_view table, std::set<std::string>& named,
                            const std::function<bool(const std::string&, ImportSource&)>& addFile) {
  std::vector<StravaActivity> activities;
  try {
    activities = ReadStravaActivities(table);
  } catch (const ExchangeError& e) {
    source.kind = OutcomeKind::Refused;
    source.reason = std::string("activities.csv: ") + e.what();
    return;
  }
  for (const StravaActivity& a : activities) {
    if (!a.filename.empty()) named.insert(a.filename);
    const std::string row = "activities.csv row " + std::to_string(a.row);
    const std::string shown = Joined(source.shown, a.filename.empty() ? row : a.filename);
    if (!a.cycling && !reader.anySport_) {
      ImportSource& entry = AddReady(source, shown);
      entry.kind = OutcomeKind::Rides;
      entry.skippedSports.push_back(a.sport);
      continue;
    }
    if (!a.filename.empty()) {
      ImportSource wanted;
      wanted.shown = shown;
      wanted.gear = a.gear;
      if (!addFile(a.filename, wanted))
        Refuse(AddReady(source, shown), row + " names a file that is not in the export");
      continue;
    }
    ImportSource& entry = AddReady(source, shown);
    if (!a.problem.empty()) {
      Refuse(entry, row + ": " + a.problem);
      continue;
    }
    try {
      ImportedRide ride = RideFromDeviceValues(*a.startUtc, *a.metres, *a.movingSeconds);
      if (!a.gear.empty()) ride.texts[Bike] = ItemTextShown(a.gear);
      entry.kind = OutcomeKind::Rides;
      entry.rides.push_back(std::move(ride));
    } catch (const RideRefused& e) {
      Refuse(entry, row + ": " + e.reason);
    }
  }
}

SourceReader::SourceReader(const std::vector<std::pair<std::string, std::string>>& files, bool anySport, int threads)
    : anySport_(anySport) {
  for (const auto& [shown, path] : files) {
    auto source = std::make_unique<ImportSource>();
    source->shown = shown;
    source->named = true;
    source->anySport = anySport;
    source->origin = std::make_unique<ImportSource::Origin>();
    source->origin->kind = ImportSource::Origin::Path;
    source->origin->path = path;
    queue_.push_back(source.get());
    arguments_.push_back(std::move(source));
  }
  counts_.filesKnown = static_cast<long>(arguments_.size());
  for (int t = 0; t < std::max(threads, 1); ++t) threads_.emplace_back([this] { Work(); });
}

SourceReader::~SourceReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void SourceReader::Work() {
  ZipCache cache;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    ImportSource* source = queue_.front();
    queue_.pop_front();
    lock.unlock();
    SourceWork work{*this, cache, {}};
    work.Read(*source);
    lock.lock();
    Publish(*source, work.found);
  }
}

void SourceReader::Publish(ImportSource& source, std::vector<ImportSource*>& found) {
  source.done = true;
  // Files are what is not a folder or an archive: a container found is one
  // file fewer, its entries as many more.
  if (source.kind == OutcomeKind::Container)
    --counts_.filesKnown;
  else
    ++counts_.filesRead;
  counts_.ridesFound += static_cast<long>(source.rides.size());
  counts_.filesKnown += static_cast<long>(source.entries.size());
  for (const auto& entry : source.entries) {
    if (!entry->done) continue;
    ++counts_.filesRead;
    counts_.ridesFound += static_cast<long>(entry->rides.size());
  }
  queue_.insert(queue_.begin(), found.begin(), found.end());
  changed_.notify_all();
}

void SourceReader::Wait(ImportSource& source, std::unique_lock<std::mutex>& lock,
                        const std::function<void(const ReadingCounts&)>& progress) {
  while (!source.done) {
    changed_.wait_for(lock, std::chrono::milliseconds(100));
    if (progress) {
      const ReadingCounts counts = counts_;
      lock.unlock();
      progress(counts);
      lock.lock();
    }
  }
}

void SourceReader::WaitForAll(ImportSource& source, std::unique_lock<std::mutex>& lock,
                              const std::function<void(const ReadingCounts&)>& progress) {
  Wait(source, lock, progress);
  for (const auto& entry : source.entries) WaitForAll(*entry, lock, progress);
}

void SourceReader::WaitFor(ImportSource& source, const std::function<void(const ReadingCounts&)>& progress) {
  std::unique_lock<std::mutex> lock(mutex_);
  Wait(source, lock, progress);
  if (source.archive) WaitForAll(source, lock, progress);
}

ReadingCounts SourceReader::Counts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

}  // namespace velomar
