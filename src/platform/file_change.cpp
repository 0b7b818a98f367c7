#include "platform/file_change.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/program_exit.h"
#include "platform/files_internal.h"

namespace velomar {

const char* const kChangeRecordName = ".Velomar.change";

bool viewAsRecovered = false;

namespace {

void (*fileChangeHook)(int step) = nullptr;
void ChangeStepDone(int step) {
  if (fileChangeHook != nullptr) fileChangeHook(step);
}

// ---- the intent record of a change of several files ---------------------------
//
// Text, one line per step, paths as given to rename() and unlink(), relative
// to the working directory, with bytes below 33, 127 and '%' written as %XX:
//   Velomar change 1
//   replace <temporary file> <target>
//   erase <target>
//   end
// It is put in place by one rename, so it is there whole or not at all; the
// last line makes a damaged one recognisable.

const char* const kRecordHeader = "Velomar change 1";

struct ChangeStep {
  std::string temporary;  // empty: an erasure
  std::string target;
};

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

std::string RecordText(const std::vector<ChangeStep>& steps) {
  std::string text = std::string(kRecordHeader) + "\n";
  for (const ChangeStep& step : steps) {
    if (step.temporary.empty())
      text += "erase " + EscapePath(step.target) + "\n";
    else
      text += "replace " + EscapePath(step.temporary) + " " + EscapePath(step.target) + "\n";
  }
  return text + "end\n";
}

// The intent record's text, if there is one; false when there is none. Read
// with plain calls, since InputFile itself asks for the record.
bool ReadChangeRecordText(const std::string& name, std::string& text) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    Fail("reading", name, errno);
  }
  RequireRegular(st, name, "reading", false);
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return false;  // the writer finished meanwhile
    Fail("reading", name, errno);
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      Fail("reading", name, error);
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
    if (text.size() > (1u << 20)) break;
  }
  close(fd);
  return true;
}

// The steps of a record as RecordText writes it; false for any other text.
bool ParseChangeRecord(const std::string& text, std::vector<ChangeStep>& steps) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kRecordHeader || lines.back() != "end") return false;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    ChangeStep step;
    if (line.compare(0, 6, "erase ") == 0) {
      if (!UnescapePath(line.substr(6), step.target)) return false;
    } else if (line.compare(0, 8, "replace ") == 0) {
      const size_t blank = line.find(' ', 8);
      if (blank == std::string::npos || !UnescapePath(line.substr(8, blank - 8), step.temporary) ||
          !UnescapePath(line.substr(blank + 1), step.target))
        return false;
    } else {
      return false;
    }
    steps.push_back(step);
  }
  return true;
}

// Reads the intent record, if there is one; false when there is none.
bool ReadChangeRecord(std::vector<ChangeStep>& steps) {
  steps.clear();
  const std::string name = kChangeRecordName;
  std::string text;
  if (!ReadChangeRecordText(name, text)) return false;
  if (!ParseChangeRecord(text, steps)) throw RunTimeError("reading", name, "damaged change record");
  return true;
}

// Carries out the steps of a decided change. Each step can be repeated: a
// temporary file already renamed is gone, an erased file is gone, so a change
// interrupted here is finished by the next writer from its record.
void ApplyChange(const std::vector<ChangeStep>& steps, bool committing) {
  std::vector<std::string> directories;
  int done = 1;
  for (const ChangeStep& step : steps) {
    if (step.temporary.empty()) {
      if (unlink(step.target.c_str()) != 0 && errno != ENOENT) Fail("erasing", step.target, errno);
    } else if (rename(step.temporary.c_str(), step.target.c_str()) != 0) {
      if (errno != ENOENT) Fail("replacing", step.target, errno);
      struct stat st;
      // The temporary file gone and the target there: renamed before the interruption.
      if (stat(step.target.c_str(), &st) != 0) Fail("replacing", step.target, ENOENT);
    }
    const std::string directory = DirectoryOf(step.target);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
      directories.push_back(directory);
    if (committing) ChangeStepDone(++done);
  }
  // The record goes only once every rename and erasure is on the disk.
  for (const std::string& directory : directories) SyncDirectory(directory, BaseOf(steps.front().target));
  if (unlink(kChangeRecordName) != 0 && errno != ENOENT) Fail("erasing", kChangeRecordName, errno);
  SyncDirectory(".", kChangeRecordName);
  if (committing) ChangeStepDone(++done);
}

}  // namespace

// Where a reader finds `path` once a pending change is carried out; false when
// the change erases it.
bool PathAsRecovered(std::string& path) {
  std::vector<ChangeStep> steps;
  if (!ReadChangeRecord(steps)) return true;
  const std::string target = WriteTarget(path);
  for (const ChangeStep& step : steps) {
    if (step.target != target) continue;
    if (step.temporary.empty()) return false;
    struct stat st;
    if (lstat(step.temporary.c_str(), &st) == 0) path = step.temporary;
    return true;
  }
  return true;
}

// ---- changes of several files ------------------------------------------------

FileChange::~FileChange() = default;

ReplacementFile& FileChange::Replace(const std::string& name) {
  files_.push_back(std::make_unique<ReplacementFile>(name));
  return *files_.back();
}

void FileChange::Erase(const std::string& name) {
  std::string found;
  const std::string target = ErasureTarget(name, found);
  if (target.empty()) return;
  // Checked now, while nothing has been replaced yet.
  RequireWritable(DirectoryOf(target), found, "erasing");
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
  ChangeStepDone(0);
  struct stat st;
  if (lstat(kChangeRecordName, &st) == 0) Fail("writing", kChangeRecordName, EEXIST);
  std::vector<ChangeStep> steps;
  for (auto& file : files_) steps.push_back({file->tempName_, file->target_});
  for (const std::string& target : erasures_) steps.push_back({"", target});
  {
    ReplacementFile record(kChangeRecordName);
    record.Write(RecordText(steps));
    record.Commit();
  }
  // Decided: the temporary files now belong to the record, whatever happens next.
  for (auto& file : files_) file->tempName_.clear();
  ChangeStepDone(1);
  ApplyChange(steps, true);
}

void RecoverFileChange(const std::vector<std::string>& names) {
  std::vector<ChangeStep> steps;
  if (ReadChangeRecord(steps)) {
    if (steps.empty())
      unlink(kChangeRecordName);
    else
      ApplyChange(steps, false);
  }
  for (const std::string& name : names) {
    const std::string found = FindFileName(name);
    const std::string target = WriteTarget(found.empty() ? name : found);
    RemoveStaleTemporaryFiles(DirectoryOf(target), BaseOf(target));
  }
  RemoveStaleTemporaryFiles(".", kChangeRecordName);
}

void ViewFilesAsRecovered(bool on) { viewAsRecovered = on; }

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
