#include "platform/file_change.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/program_exit.h"
#include "platform/files_internal.h"

namespace velomar {

const char* const kChangeRecordName = ".Velomar.change";

namespace {

void (*fileChangeHook)(int step) = nullptr;
void ChangeStepDone(int step) {
  if (fileChangeHook != nullptr) fileChangeHook(step);
}

// ---- the intent record of a change of several files ---------------------------
//
// Text, one line per step, names of the data folder with bytes below 33, 127
// and '%' written as %XX:
//   Velomar change 2
//   replace <temporary file> <data file> <length> <CRC-32, 8 hex digits>
//   erase <data file>
//   end
// It is put in place by one rename, so it is there whole or not at all; the
// last line makes a damaged one recognisable. Version 1 had no length and no
// CRC, and named the files a data file's links lead to.

const char* const kRecordHeaders[] = {"Velomar change 1", "Velomar change 2"};
// A change of every journal file takes a few hundred bytes.
constexpr size_t kLongestRecord = 1 << 16;

std::string EscapePath(const std::string& path) {
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c == 127 || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

bool UnescapePath(const std::string& text, std::string& path) {
  path.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      path += text[i];
      continue;
    }
    const auto digit = [&](size_t at) {
      const char c = at < text.size() ? text[at] : 0;
      return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const int high = digit(i + 1), low = digit(i + 2);
    if (high < 0 || low < 0) return false;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return !path.empty();
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  for (size_t start = 0;;) {
    const size_t blank = line.find(' ', start);
    words.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) return words;
    start = blank + 1;
  }
}

bool ReadLength(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool ReadCrc(const std::string& text, uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

bool ParseStep(const std::string& line, int version, ChangeStep& step) {
  const std::vector<std::string> words = Words(line);
  if (words[0] == "erase") return words.size() == 2 && UnescapePath(words[1], step.target);
  if (words[0] != "replace" || words.size() != (version == 1 ? 3u : 5u)) return false;
  if (!UnescapePath(words[1], step.temporary) || !UnescapePath(words[2], step.target)) return false;
  return version == 1 || (ReadLength(words[3], step.size) && ReadCrc(words[4], step.crc));
}

// A name of the data folder itself, which no path can lead out of.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool IsOneOf(const std::string& name, const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (SameNameIgnoringCase(n, name)) return true;
  return false;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Every name of the record is one of `names` or the temporary file of its step's.
bool CheckNames(const ChangeRecord& record, const std::vector<std::string>& names, std::string& fault) {
  std::vector<std::string> seen;
  for (const ChangeStep& step : record.steps) {
    if (!IsPlainName(step.target) || !IsOneOf(step.target, names)) {
      fault = "it names " + Quoted(step.target) + ", which is not one of the journal's files";
      return false;
    }
    std::string of;
    long pid = 0;
    if (!step.temporary.empty() && (!IsPlainName(step.temporary) || !ReadTemporaryFileName(step.temporary, of, pid) ||
                                    !SameNameIgnoringCase(of, step.target))) {
      fault = "it names " + Quoted(step.temporary) + ", which is not a temporary file of " + step.target;
      return false;
    }
    if (IsOneOf(step.target, seen)) {
      fault = "it names " + step.target + " twice";
      return false;
    }
    seen.push_back(step.target);
  }
  return true;
}

// What the program itself writes: one change replaces at least one file and
// erases at most one (the ride file, when the last ride went).
bool CheckShape(const ChangeRecord& record, std::string& fault) {
  const auto erasures = std::count_if(record.steps.begin(), record.steps.end(),
                                      [](const ChangeStep& step) { return step.temporary.empty(); });
  if (erasures == static_cast<long>(record.steps.size())) {
    fault = "it replaces no file";
    return false;
  }
  if (erasures > 1) {
    fault = "it erases more than one file";
    return false;
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool ParseChangeRecord(const std::string& text, const std::vector<std::string>& names, ChangeRecord& record,
                       std::string& fault, bool& foreign) {
  record = {};
  foreign = false;
  if (text.size() > kLongestRecord) {
    fault = "it is longer than any change record";
    return false;
  }
  if (text.empty() || text.back() != '\n') {
    fault = "it is cut short";
    return false;
  }
  const std::vector<std::string> lines = Lines(text);
  for (int v = 1; v <= 2; ++v)
    if (lines.front() == kRecordHeaders[v - 1]) record.version = v;
  if (record.version == 0) {
    fault = "it does not begin as a change record";
    return false;
  }
  if (lines.size() < 2 || lines.back() != "end") {
    fault = "it is cut short";
    return false;
  }
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    ChangeStep step;
    if (!ParseStep(lines[i], record.version, step)) {
      fault = "line " + std::to_string(i + 1) + " is not a step";
      return false;
    }
    record.steps.push_back(step);
  }
  if (!CheckNames(record, names, fault)) {
    foreign = true;
    return false;
  }
  return CheckShape(record, fault);
}

std::string ChangeRecordText(const ChangeRecord& record) {
  std::string text = std::string(kRecordHeaders[record.version == 1 ? 0 : 1]) + "\n";
  for (const ChangeStep& step : record.steps) {
    if (step.temporary.empty()) {
      text += "erase " + EscapePath(step.target) + "\n";
      continue;
    }
    text += "replace " + EscapePath(step.temporary) + " " + EscapePath(step.target);
    if (record.version != 1) {
      char check[40];
      std::snprintf(check, sizeof check, " %llu %08x", static_cast<unsigned long long>(step.size), step.crc);
      text += check;
    }
    text += "\n";
  }
  return text + "end\n";
}

namespace {

// The intent record's text, if there is one; false when there is none. A
// record that is no regular file gets a fault instead, and is never opened.
bool ReadChangeRecordText(std::string& text, std::string& fault) {
  const std::string name = kChangeRecordName;
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    Fail("reading", name, errno);
  }
  if (!S_ISREG(st.st_mode)) {
    fault = "it is not a regular file";
    return true;
  }
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return false;  // the writer finished meanwhile
    Fail("reading", name, errno);
  }
  char chunk[4096];
  while (text.size() <= kLongestRecord) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      Fail("reading", name, error);
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// True when `path` is a regular file (a link is not followed) of `size` bytes
// whose CRC-32 is `crc`.
bool HoldsContent(const std::string& path, uint64_t size, uint32_t crc) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != size) return false;
  const int fd = OpenRegularFile(path, path, "reading", false, true);
  std::vector<unsigned char> chunk(1 << 16);
  uint64_t total = 0;
  uLong sum = crc32_z(0, Z_NULL, 0);
  for (;;) {
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      Fail("reading", path, error);
    }
    if (n == 0) break;
    sum = crc32_z(sum, chunk.data(), static_cast<size_t>(n));
    total += static_cast<uint64_t>(n);
  }
  close(fd);
  return total == size && static_cast<uint32_t>(sum) == crc;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* const kFinishing = "finishing the change of";

// Where a step's data file is: as the folder spells it (the record may have
// another spelling of the name), through its links.
std::string TargetOf(const ChangeStep& step) {
  const std::string found = FindFileName(step.target);
  return WriteTarget(found.empty() ? step.target : found, kFinishing);
}

// A step's data file; a folder, a FIFO or a device in its place ends the
// survey, so that no step is carried out before one of them would fail.
std::string CheckedTargetOf(const ChangeStep& step) {
  const std::string target = TargetOf(step);
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) RequireRegular(st, step.target, kFinishing, false);
  return target;
}

StepSurvey SurveyErasure(const ChangeStep& step) {
  const std::string target = CheckedTargetOf(step);
  if (!IsRegularFile(target)) return {step, StepState::Done, "erased already"};
  return {step, StepState::Waiting, "still there, to be erased"};
}

StepSurvey SurveyStep(const ChangeStep& step, int version) {
  if (step.temporary.empty()) return SurveyErasure(step);
  const std::string target = CheckedTargetOf(step);
  const bool waiting = IsRegularFile(step.temporary);
  if (version == 1) {
    if (waiting) return {step, StepState::Waiting, "new content waiting in " + step.temporary};
    return {step, StepState::Missing,
            step.temporary + " is gone, and a record of version 1 cannot tell whether it was put in place"};
  }
  if (waiting && HoldsContent(step.temporary, step.size, step.crc))
    return {step, StepState::Waiting, "new content waiting in " + step.temporary};
  if (HoldsContent(target, step.size, step.crc)) return {step, StepState::Done, "holds its new content already"};
  if (waiting) return {step, StepState::Missing, step.temporary + " does not hold the new content whole"};
  return {step, StepState::Missing, step.temporary + " is missing, and " + step.target + " holds other content"};
}

// One rename (or erasure, `from` empty) of a decided change.
struct Move {
  std::string from;
  std::string to;    // the path renamed onto or erased
  std::string name;  // the data file, for reports
};

// Carries out the moves of a decided change, syncs their folders and removes
// the record, which goes only once every rename and erasure is on the disk.
void ApplyChange(const std::vector<Move>& moves, bool committing) {
  std::vector<std::string> directories;
  int done = 1;
  for (const Move& move : moves) {
    if (move.from.empty()) {
      if (unlink(move.to.c_str()) != 0 && errno != ENOENT) Fail("erasing", move.name, errno);
    } else if (rename(move.from.c_str(), move.to.c_str()) != 0) {
      Fail("replacing", move.name, errno);
    }
    const std::string directory = DirectoryOf(move.to);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
      directories.push_back(directory);
    if (committing) ChangeStepDone(++done);
  }
  for (const std::string& directory : directories) SyncDirectory(directory, kChangeRecordName);
  if (unlink(kChangeRecordName) != 0 && errno != ENOENT) Fail("erasing", kChangeRecordName, errno);
  SyncDirectory(".", kChangeRecordName);
  if (committing) ChangeStepDone(++done);
}

std::vector<Move> MovesOf(const ChangeSurvey& survey) {
  std::vector<Move> moves;
  for (const StepSurvey& s : survey.steps)
    if (s.state == StepState::Waiting) moves.push_back({s.step.temporary, TargetOf(s.step), s.step.target});
  return moves;
}

// The plain refusal of a change that cannot be finished, naming its files.
[[noreturn]] void RefuseUnfinishable(const ChangeSurvey& survey) {
  std::string files;
  for (const StepSurvey& s : survey.steps)
    if (s.state == StepState::Missing) files += (files.empty() ? "" : ", ") + s.step.target;
  throw RunTimeError("finishing the change in", kChangeRecordName,
                     "the new content of " + files +
                         " is missing; nothing was changed. \"velomar recover\" shows the change, "
                         "\"velomar recover --discard\" gives it up");
}

// Renames the record to a free name that says what became of it.
std::string SetAside(const char* why) {
  for (int n = 1; n <= 99; ++n) {
    const std::string name = std::string("Velomar.change.") + why + (n == 1 ? "" : "-" + std::to_string(n));
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) continue;
    if (errno != ENOENT) Fail("setting aside", kChangeRecordName, errno);
    if (rename(kChangeRecordName, name.c_str()) != 0) Fail("setting aside", kChangeRecordName, errno);
    SyncDirectory(".", kChangeRecordName);
    return name;
  }
  Fail("setting aside", kChangeRecordName, EEXIST);
}

std::string WhatIsWrong(const ChangeSurvey& survey) {
  return std::string(kChangeRecordName) + (survey.foreign ? " names other files" : " is damaged");
}

}  // namespace

bool ChangeSurvey::CanFinish() const {
  if (!present || !fault.empty()) return false;
  return std::none_of(steps.begin(), steps.end(), [](const StepSurvey& s) { return s.state == StepState::Missing; });
}

ChangeSurvey SurveyFileChange(const std::vector<std::string>& names) {
  ChangeSurvey survey;
  std::string text;
  if (!ReadChangeRecordText(text, survey.fault)) return survey;
  survey.present = true;
  ChangeRecord record;
  if (!survey.fault.empty() || !ParseChangeRecord(text, names, record, survey.fault, survey.foreign)) return survey;
  survey.version = record.version;
  for (const ChangeStep& step : record.steps) survey.steps.push_back(SurveyStep(step, record.version));
  return survey;
}

// ---- changes of several files ------------------------------------------------

FileChange::~FileChange() = default;

void FileChange::RequireAnotherFile(const std::string& target, const std::string& name) const {
  for (const auto& file : files_)
    if (file->target_ == target) throw RunTimeError("replacing", name, "the same file as " + file->name_);
  for (size_t i = 0; i < erasures_.size(); ++i)
    if (erasures_[i] == target) throw RunTimeError("replacing", name, "the same file as " + erasureNames_[i]);
}

ReplacementFile& FileChange::Replace(const std::string& name) {
  auto file = std::make_unique<ReplacementFile>(name);
  RequireAnotherFile(file->target_, file->name_);
  files_.push_back(std::move(file));
  return *files_.back();
}

void FileChange::Erase(const std::string& name) {
  std::string found;
  const std::string target = ErasureTarget(name, found);
  if (target.empty()) return;
  // Checked now, while nothing has been replaced yet.
  RequireWritable(DirectoryOf(target), found, "erasing");
  RequireAnotherFile(target, found);
  erasures_.push_back(target);
  erasureNames_.push_back(found);
}

void FileChange::Commit() {
  for (auto& file : files_) file->Seal();
  if (files_.size() + erasures_.size() <= 1) {
    // One rename or one erasure is all or nothing by itself.
    if (!files_.empty()) {
      ReplacementFile& file = *files_.front();
      if (rename(file.tempName_.c_str(), file.target_.c_str()) != 0) {
        const int error = errno;
        file.Abandon();
        Fail("replacing", file.name_, error);
      }
      file.tempName_.clear();
      SyncDirectory(file.directory_, file.name_);
    } else if (!erasures_.empty()) {
      if (unlink(erasures_.front().c_str()) != 0) Fail("erasing", erasureNames_.front(), errno);
      SyncDirectory(DirectoryOf(erasures_.front()), erasureNames_.front());
    }
    return;
  }
  // The temporary files' names reach the disk before a record names them: a
  // power cut must not leave a record whose new content is nowhere.
  std::vector<std::string> synced;
  for (auto& file : files_) {
    if (std::find(synced.begin(), synced.end(), file->directory_) != synced.end()) continue;
    SyncDirectory(file->directory_, file->name_);
    synced.push_back(file->directory_);
  }
  ChangeStepDone(0);
  // Another spelling of the record's name would take the record, and recovery
  // looks for this one only.
  if (!FindFileName(kChangeRecordName).empty()) Fail("writing", kChangeRecordName, EEXIST);
  ChangeRecord record{2, {}};
  std::vector<Move> moves;
  for (auto& file : files_) {
    record.steps.push_back({file->tempName_, file->name_, file->written_, file->crc_});
    moves.push_back({file->tempName_, file->target_, file->name_});
  }
  for (size_t i = 0; i < erasures_.size(); ++i) {
    record.steps.push_back({"", erasureNames_[i]});
    moves.push_back({"", erasures_[i], erasureNames_[i]});
  }
  {
    ReplacementFile recordFile(kChangeRecordName);
    recordFile.Write(ChangeRecordText(record));
    recordFile.Commit();
  }
  // Decided: the temporary files now belong to the record, whatever happens next.
  for (auto& file : files_) file->tempName_.clear();
  ChangeStepDone(1);
  ApplyChange(moves, true);
}

std::string RecoverFileChange(const std::vector<std::string>& names) {
  std::string warning;
  const ChangeSurvey survey = SurveyFileChange(names);
  if (survey.present && !survey.fault.empty()) {
    warning = WhatIsWrong(survey) + ": set aside as " + SetAside("refused");
  } else if (survey.present) {
    if (!survey.CanFinish()) RefuseUnfinishable(survey);
    ApplyChange(MovesOf(survey), false);
  }
  for (const std::string& name : names) {
    const std::string found = FindFileName(name);
    RemoveStaleTemporaryFiles(".", found.empty() ? name : found);
  }
  RemoveStaleTemporaryFiles(".", kChangeRecordName);
  return warning;
}

FileView ViewAsRecovered(const std::vector<std::string>& names) {
  FileView view;
  const ChangeSurvey survey = SurveyFileChange(names);
  if (!survey.present) return view;
  if (!survey.fault.empty()) {
    view.warning = WhatIsWrong(survey) + ": passed over (the next import or start of Velomar sets it aside)";
    return view;
  }
  if (!survey.CanFinish()) RefuseUnfinishable(survey);
  for (const StepSurvey& s : survey.steps) {
    if (s.step.temporary.empty())
      view.redirects.push_back({s.step.target, ""});
    else if (s.state == StepState::Waiting)
      view.redirects.push_back({s.step.target, s.step.temporary});
  }
  return view;
}

std::string DiscardFileChange() {
  struct stat st;
  if (lstat(kChangeRecordName, &st) != 0) {
    if (errno == ENOENT) return {};
    Fail("reading", kChangeRecordName, errno);
  }
  return SetAside("discarded");
}

std::string FilesState(const std::vector<std::string>& names) {
  std::string state;
  auto add = [&](const std::string& path) {
    struct stat st;
    char text[160];
    if (stat(path.c_str(), &st) != 0) {
      state += "-;";
      return;
    }
    std::snprintf(text, sizeof text, "%lu:%lu:%lld:%lld.%09ld:%lld.%09ld;", static_cast<unsigned long>(st.st_dev),
                  static_cast<unsigned long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    state += text;
  };
  for (const std::string& name : names) {
    const std::string found = FindFileName(name);
    add(found.empty() ? name : found);
  }
  add(kChangeRecordName);
  return state;
}

void SetFileChangeHook(void (*hook)(int step)) { fileChangeHook = hook; }

}  // namespace velomar
