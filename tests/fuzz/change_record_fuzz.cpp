// The change record's parser and recovery on any bytes, as the record of a
// folder that came from elsewhere: in a scratch journal folder holding the
// journal, other files of the rider's, planted temporary files and links, with
// a tree of files beside it. Whatever the record says, a reader changes
// nothing at all; after a writer's recovery nothing outside the folder has
// changed, no file of the folder but the journal's has been touched, each data
// file holds its old content or the new content of its own temporary file
// (gone only when a record carried out erased it), the change is carried out
// whole or not at all, and the folder is usable afterwards.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "core/lists.h"
#include "core/rides.h"
#include "fuzz_support.h"
#include "platform/file_change.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) FuzzFailure("cannot write " + path.string());
}

// Every entry under `root`, with its kind and content (a link: where it points).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status st = it->symlink_status();
    const std::string rel = it->path().lexically_relative(root).string();
    if (fs::is_symlink(st))
      tree[rel] = "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(st))
      tree[rel] = "folder";
    else if (fs::is_regular_file(st))
      tree[rel] = "file " + Bytes(it->path());
    else
      tree[rel] = "other";
  }
  return tree;
}

// The journal and what lies around it. The contents are fixed, so that a
// corpus file can hold a record whose lengths and checksums are right.
void MakeFolder() {
  for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
  Put("Bike.VM", "Alpha\r\nAdd New Option\r\n");
  Put("Routes.VM", "Loop\r\nAdd New Option\r\n");
  Put("Starts.VM", "Add New Option\r\n");
  Put("Velomar.dat", std::string(62, 'r'));
  Put(".Bike.VM.1-0.tmp", "Beta\r\nAlpha\r\nAdd New Option\r\n");
  Put(".Routes.VM.1-0.tmp", "Hill\r\nLoop\r\nAdd New Option\r\n");
  Put(".Velomar.dat.1-0.tmp", std::string(93, 'n'));
  Put(".velomar.dat.2-0.tmp", "cut");
  mkfifo(".Weather.VM.1-0.tmp", 0644);
  fs::create_directory(".User1.VM.1-0.tmp");
  fs::create_symlink("../sentinel/victim", ".User2.VM.1-0.tmp");
  fs::create_directory("User2.VM");  // a folder in a data file's place
  Put(".User2.VM.3-0.tmp", "Sun\r\nAdd New Option\r\n");
  fs::create_symlink("../sentinel/out/victim", "Finishes.VM");  // a data file linked out of the folder
  fs::create_symlink("notes.txt", "latest");
  Put("notes.txt", "a rider's notes\n");
  fs::create_directory("photos");
  Put("photos/a.jpg", "jpeg");
  fs::create_symlink("../sentinel/victim", "outside");
}

void MakeSentinel(const fs::path& sentinel) {
  fs::create_directories(sentinel / "out");
  Put(sentinel / "victim", "SECRET\n");
  Put(sentinel / "out" / "victim", "keep me\n");
  fs::create_symlink("victim", sentinel / "link");
}

std::vector<std::string> JournalNames() {
  std::vector<std::string> names(listFileNames + Bike, listFileNames + User2 + 1);
  names.push_back(kRideFileName);
  return names;
}

bool IsJournalFile(const std::string& name) {
  for (const std::string& n : JournalNames())
    if (n == name) return true;
  return false;
}

// The name as the folder spells it (a record may spell it otherwise).
std::string Spelled(const std::string& name) {
  for (const auto& e : fs::directory_iterator("."))
    if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) return e.path().filename();
  return name;
}

bool HoldsNewContent(const std::string& path, const ChangeStep& step, int version,
                     const std::map<std::string, std::string>& before) {
  const std::string bytes = Bytes(path);
  if (version == 1) return before.count(step.temporary) > 0 && before.at(step.temporary) == "file " + bytes;
  const uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
  return bytes.size() == step.size && static_cast<uint32_t>(crc) == step.crc;
}

// Each data file: as it was, the content of one of its own temporary files,
// or gone when a change carried out erased it.
void CheckDataFiles(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
                    const ChangeRecord* carriedOut) {
  for (const std::string& name : JournalNames()) {
    const auto was = before.find(name), is = after.find(name);
    if (is == after.end()) {
      bool erased = false;
      if (carriedOut != nullptr)
        for (const ChangeStep& s : carriedOut->steps)
          erased |= s.temporary.empty() && strcasecmp(s.target.c_str(), name.c_str()) == 0;
      FUZZ_CHECK(was == before.end() || erased, name + " lost");
      continue;
    }
    if (was != before.end() && was->second == is->second) continue;
    bool fromItsTemporary = false;
    for (const auto& [entry, content] : before)
      if (entry.size() > name.size() + 2 && strncasecmp(entry.c_str() + 1, name.c_str(), name.size()) == 0 &&
          entry[0] == '.' && content == is->second)
        fromItsTemporary = true;
    FUZZ_CHECK(fromItsTemporary, name + " got content that is not its own new content");
  }
}

// Every other entry of the folder is as it was, but the record, what became
// of it, and the temporary files a change carried out renamed.
void CheckOtherFiles(std::map<std::string, std::string> before, std::map<std::string, std::string> after,
                     const ChangeRecord* carriedOut) {
  for (auto* tree : {&before, &after})
    for (auto it = tree->begin(); it != tree->end();)
      it = IsJournalFile(it->first) || it->first == kChangeRecordName || it->first.rfind("Velomar.change.", 0) == 0
               ? tree->erase(it)
               : ++it;
  // A step done already leaves its temporary file where it was; one to do renames it.
  if (carriedOut != nullptr)
    for (const ChangeStep& s : carriedOut->steps) before.erase(s.temporary), after.erase(s.temporary);
  FUZZ_CHECK(before == after, "a file that is not the journal's was touched");
}

struct Outcome {
  bool threw = false;
  std::string warning;
};

Outcome Recover() {
  Outcome outcome;
  try {
    outcome.warning = RecoverFileChange(JournalNames());
  } catch (const RunTimeError&) {
    outcome.threw = true;
  }
  return outcome;
}

// A change of two files goes through, and nothing of the record is left.
void CheckUsable(const Outcome& first) {
  if (first.threw) DiscardFileChange();
  const Outcome again = Recover();
  FUZZ_CHECK(!again.threw && again.warning.empty(), "the folder is not usable after recovery");
  {
    FileChange change;
    change.Replace("Bike.VM").Write("Usable\r\nAdd New Option\r\n");
    change.Replace("Routes.VM").Write("Usable\r\nAdd New Option\r\n");
    change.Commit();
  }
  FUZZ_CHECK(Bytes("Bike.VM") == "Usable\r\nAdd New Option\r\n", "a change after recovery did not land");
  FUZZ_CHECK(!fs::exists(fs::symlink_status(kChangeRecordName)), "a record left behind");
}

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fs::path sentinel;
  if (sentinel.empty()) {
    EnterFuzzWorkspace();
    sentinel = fs::current_path() / "sentinel";
    MakeSentinel(sentinel);
    fs::create_directory("journal");
    fs::current_path("journal");
  }
  static const std::map<std::string, std::string> sentinelTree = Tree(sentinel);
  const std::string text(reinterpret_cast<const char*>(data), size);
  MakeFolder();
  Put(kChangeRecordName, text);
  const std::map<std::string, std::string> before = Tree(".");

  // The parser alone: what it takes, it writes back the same.
  ChangeRecord record;
  std::string fault;
  bool foreign = false;
  const bool parsed = ParseChangeRecord(text, JournalNames(), record, fault, foreign);
  if (parsed) {
    ChangeRecord again;
    FUZZ_CHECK(ParseChangeRecord(ChangeRecordText(record), JournalNames(), again, fault, foreign) &&
                   ChangeRecordText(again) == ChangeRecordText(record),
               "a record read does not read back the same");
  }

  // A reader writes nothing, whatever it finds.
  try {
    ViewAsRecovered(JournalNames());
  } catch (const RunTimeError&) {
  }
  FUZZ_CHECK(Tree(".") == before, "a reader changed the folder");

  const Outcome outcome = Recover();
  const std::map<std::string, std::string> after = Tree(".");
  FUZZ_CHECK(Tree(sentinel) == sentinelTree, "a file outside the folder changed");
  FUZZ_CHECK(Tree("..").size() == sentinelTree.size() + 2 + after.size(), "a file appeared outside the folder");
  const bool carriedOut = !outcome.threw && outcome.warning.empty();
  FUZZ_CHECK(!carriedOut || parsed, "a record the parser refuses was carried out");
  FUZZ_CHECK(outcome.warning.empty() || !parsed, "a record the parser takes was set aside");
  if (outcome.threw) FUZZ_CHECK(after == before, "a change refused, yet something changed");
  if (!outcome.warning.empty())
    FUZZ_CHECK(Bytes("Velomar.change.refused") == text && !fs::exists(fs::symlink_status(kChangeRecordName)),
               "the record set aside is not the record");
  CheckDataFiles(before, after, carriedOut ? &record : nullptr);
  CheckOtherFiles(before, after, carriedOut ? &record : nullptr);
  if (carriedOut && parsed) {
    // Whole: every step of the change holds.
    for (const ChangeStep& s : record.steps) {
      if (s.temporary.empty())
        FUZZ_CHECK(!fs::exists(fs::symlink_status(Spelled(s.target))), "an erasure not carried out");
      else
        FUZZ_CHECK(HoldsNewContent(Spelled(s.target), s, record.version, before), "a change carried out in part");
    }
  }
  CheckUsable(outcome);
  return 0;
}
