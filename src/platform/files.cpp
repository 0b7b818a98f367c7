#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/program_exit.h"

namespace velomar {

const char* const kChangeRecordName = ".Velomar.change";

namespace {

[[noreturn]] void Fail(const std::string& operation, const std::string& file, int error) {
  throw RunTimeError(operation, file, std::strerror(error));
}

// A FIFO would hold the program in open() until some writer came; a device
// like /dev/zero would be read without end. Neither is a journal.
const char* const kNotARegularFile = "Not a regular file";

// Refuses anything in a data file's place that is not a regular file; a folder
// is left to fail on its own ("Is a directory") where the caller wants that.
void RequireRegular(const struct stat& st, const std::string& name, const char* operation, bool allowDirectory) {
  if (S_ISREG(st.st_mode) || (allowDirectory && S_ISDIR(st.st_mode))) return;
  if (S_ISDIR(st.st_mode)) Fail(operation, name, EISDIR);
  throw RunTimeError(operation, name, kNotARegularFile);
}

void (*temporaryFileHook)(int fd) = nullptr;
void (*fileChangeHook)(int step) = nullptr;
void ChangeStepDone(int step) {
  if (fileChangeHook != nullptr) fileChangeHook(step);
}
bool viewAsRecovered = false;

// Ride and list names are plain ASCII, as DOS had them, so an ASCII case-blind
// compare is the DOS rule. strcasecmp would follow the terminal's locale.
bool SameNameIgnoringCase(const char* a, const char* b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// Names in the directory the program works in.
std::string FindInDirectory(const std::string& name) {
  DIR* dir = opendir(".");
  if (dir == nullptr) Fail("reading the directory for", name, errno);
  std::string found;
  bool foundIsDirectory = false;
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (!SameNameIgnoringCase(entry->d_name, name.c_str())) continue;
    if (entry->d_name == name) {
      found = name;
      break;
    }
    // A folder that happens to share the name is never the file meant while
    // a file of that name is there too.
    struct stat st;
    const bool isDirectory = stat(entry->d_name, &st) == 0 && S_ISDIR(st.st_mode);
    if (found.empty() || foundIsDirectory > isDirectory ||
        (foundIsDirectory == isDirectory && std::strcmp(entry->d_name, found.c_str()) < 0)) {
      found = entry->d_name;
      foundIsDirectory = isDirectory;
    }
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) Fail("reading the directory for", name, error);
  return found;
}

// The directory part of a path ("." for a plain name) and the name in it.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to the directory entry `entry` really lands. A rider who keeps
// the journal elsewhere and links Velomar.dat to it expects the saves to go
// there: renaming a new file over the link would replace the link by a plain
// file and leave the real journal behind, unchanged from then on. So a link is
// followed, link by link, to the file it names, which need not exist yet.
std::string WriteTarget(const std::string& entry) {
  std::string path = entry;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      Fail("finding", entry, errno);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) Fail("finding", entry, errno);
    target[n] = 0;
    if (target[0] == '/' || path.find('/') == std::string::npos)
      path = target;
    else
      path = DirectoryOf(path) + "/" + target;
  }
  Fail("finding", entry, ELOOP);
}

// The program writes over a file only where it could have opened it for
// writing: a journal or list the rider made read-only stays as it is, though
// the rename of a replacement would not be stopped by the file's own mode.
void RequireWritable(const std::string& path, const std::string& name, const char* operation) {
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Fail(operation, name, errno);
}

void SyncDirectory(const std::string& directory, const std::string& forFile) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("opening the directory of", forFile, errno);
  if (fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    // Some file systems cannot sync a directory; the rename is then as safe as they allow.
    if (error != EINVAL && error != ENOTSUP) Fail("syncing the directory of", forFile, error);
    return;
  }
  if (close(fd) != 0) Fail("closing the directory of", forFile, errno);
}

// The backup name of `name` for attempt n: stem + ".bak", then ".b01" to ".b99".
std::string BackupName(const std::string& name, int n) {
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (n == 0) return stem + ".bak";
  char ext[8];
  std::snprintf(ext, sizeof ext, ".b%02d", n);
  return stem + ext;
}

// The process id in what follows ".NAME." of a temporary file's name
// ("<pid>-<attempt>.tmp"), or 0 when it does not read so.
long TemporaryFileOwner(const char* rest) {
  errno = 0;
  char* end = nullptr;
  const long pid = std::strtol(rest, &end, 10);
  if (end == rest || errno != 0 || *end != '-') return 0;
  const char* attempt = end + 1;
  std::strtoul(attempt, &end, 10);
  if (end == attempt || errno != 0 || std::strncmp(end, ".tmp", 4) != 0) return 0;
  return pid;
}

// A process killed while it saves leaves its temporary file behind. Such files
// carry the saving process's id; those of processes that are gone are removed
// the next time the same file is replaced. A running process's file is left,
// and so is every one while a change's intent record is there: its temporary
// files are the new content that finishing the change puts in place.
void RemoveStaleTemporaryFiles(const std::string& directory, const std::string& name) {
  struct stat record;
  if (lstat(kChangeRecordName, &record) == 0) return;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  const std::string prefix = "." + name + ".";
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    const std::string n = entry->d_name;
    if (n.size() <= prefix.size() + 4 || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - 4, 4, ".tmp") != 0)
      continue;
    const long pid = TemporaryFileOwner(n.c_str() + prefix.size());
    if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(n);
  }
  closedir(dir);
  for (const std::string& n : stale) unlink((directory == "." ? n : directory + "/" + n).c_str());
}

bool SameContent(const std::string& a, const std::string& b) {
  InputFile fa(a), fb(b);
  // Static: a copy is kept when memory has run out, so the heap is not asked.
  static unsigned char ba[1 << 16], bb[1 << 16];
  for (;;) {
    const size_t na = fa.Read(ba, sizeof ba);
    const size_t nb = fb.Read(bb, sizeof bb);
    if (na != nb || std::memcmp(ba, bb, na) != 0) return false;
    if (na == 0) return true;
  }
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

}  // namespace

std::string FindFileName(const std::string& name) {
  if (name.empty()) return {};
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return name;
  return FindInDirectory(name);
}

// A link whose file is gone names no file yet: the first write creates it.
bool PlatformFileExists(const std::string& name) {
  const std::string found = FindFileName(name);
  std::string path = found.empty() ? name : found;
  if (viewAsRecovered && !PathAsRecovered(path)) return false;
  struct stat st;
  return (viewAsRecovered || !found.empty()) && stat(path.c_str(), &st) == 0;
}

// ---- reading -----------------------------------------------------------------

InputFile::InputFile(const std::string& name) {
  const std::string found = FindFileName(name);
  name_ = found.empty() ? name : found;
  std::string path = name_;
  if (viewAsRecovered && !PathAsRecovered(path)) Fail("opening", name_, ENOENT);
  // Looked at before opening, since opening a FIFO waits for a writer; and
  // again on what was opened, in case something else was put there meanwhile.
  struct stat st;
  if (stat(path.c_str(), &st) == 0) RequireRegular(st, name_, "opening", true);
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) Fail("opening", name_, errno);
  if (fstat(fd_, &st) != 0) {
    const int error = errno;
    close(fd_);
    fd_ = -1;
    Fail("opening", name_, error);
  }
  try {
    RequireRegular(st, name_, "opening", true);
  } catch (...) {
    close(fd_);
    fd_ = -1;
    throw;
  }
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd_);
    fd_ = -1;
    Fail("opening", name_, error);
  }
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

size_t InputFile::Read(void* buffer, size_t size) {
  if (fd_ < 0) Fail("reading", name_, EBADF);
  auto* p = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd_, p + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("reading", name_, errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

uint64_t InputFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) Fail("reading", name_, fd_ < 0 ? EBADF : errno);
  return static_cast<uint64_t>(st.st_size);
}

void InputFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Fail("closing", name_, errno);
}

// ---- writing -----------------------------------------------------------------

ReplacementFile::ReplacementFile(const std::string& name) {
  const std::string found = FindFileName(name);
  name_ = found.empty() ? name : found;
  target_ = WriteTarget(name_);
  directory_ = DirectoryOf(target_);
  const std::string base = BaseOf(target_);
  // A replaced file keeps its permissions and, where allowed, its owner; a new
  // one gets those the umask allows.
  struct stat old;
  const bool replacing = stat(target_.c_str(), &old) == 0;
  if (replacing) {
    RequireRegular(old, name_, "replacing", false);
    RequireWritable(target_, name_, "writing");
  }
  RemoveStaleTemporaryFiles(directory_, base);
  // The temporary file holds the journal from its first byte, so it is never
  // open to more people than the file it replaces. While it still belongs to
  // someone else's group, only its owner may read it.
  const bool givenAway = replacing && (old.st_uid != geteuid() || old.st_gid != getegid());
  const mode_t finalMode = replacing ? old.st_mode & 07777 : 0666;
  const mode_t createMode = givenAway ? finalMode & 0700 : finalMode & 0777;
  for (unsigned attempt = 0;; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(getpid()), attempt);
    tempName_ = (directory_ == "." ? "" : directory_ + "/") + "." + base + suffix;
    fd_ = open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd_ >= 0) break;
    if (errno != EEXIST || attempt > 1000) {
      const int error = errno;
      tempName_.clear();
      Fail("creating", name_, error);
    }
  }
  if (temporaryFileHook != nullptr) temporaryFileHook(fd_);
  if (!replacing) return;
  if (givenAway) {
    // Only root may give a file away; anyone else keeps the file as theirs.
    if (fchown(fd_, old.st_uid, old.st_gid) != 0) (void)!fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
  }
  // The umask may have narrowed the mode; the replaced file's own is restored.
  if (fchmod(fd_, finalMode) != 0) {
    const int error = errno;
    Abandon();
    Fail("creating", name_, error);
  }
}

ReplacementFile::~ReplacementFile() { Abandon(); }

void ReplacementFile::Abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) unlink(tempName_.c_str());
  tempName_.clear();
}

void ReplacementFile::Flush() {
  size_t done = 0;
  while (done < used_) {
    const ssize_t n = write(fd_, buffer_ + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Abandon();
      Fail("writing", name_, error);
    }
    done += static_cast<size_t>(n);
  }
  used_ = 0;
}

void ReplacementFile::Write(const void* data, size_t size) {
  if (fd_ < 0) Fail("writing", name_, EBADF);
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const size_t n = std::min(size, sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
    if (used_ == sizeof buffer_) Flush();
  }
}

void ReplacementFile::Commit() {
  Seal();
  if (rename(tempName_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Abandon();
    Fail("replacing", name_, error);
  }
  tempName_.clear();
  SyncDirectory(directory_, name_);
}

void ReplacementFile::Seal() {
  if (fd_ < 0) Fail("writing", name_, EBADF);
  Flush();
  if (fsync(fd_) != 0) {
    const int error = errno;
    Abandon();
    Fail("writing", name_, error);
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const int error = errno;
    Abandon();
    Fail("closing", name_, error);
  }
}

namespace {

// What erasing `name` removes: the file a link of that name points to, checked
// to be a regular file that may be erased. Empty when there is nothing to
// erase; `found` gets the name as the directory spells it, for reports.
std::string ErasureTarget(const std::string& name, std::string& found) {
  found = FindFileName(name);
  if (found.empty()) return {};
  std::string target = WriteTarget(found);
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    Fail("erasing", found, errno);
  }
  RequireRegular(st, found, "erasing", false);
  RequireWritable(target, found, "erasing");
  return target;
}

}  // namespace

// A link is left in place and its file erased, so that the next save creates
// the file where the link points rather than a plain one in its stead.
void EraseFile(const std::string& name) {
  std::string found;
  const std::string target = ErasureTarget(name, found);
  if (target.empty()) return;
  if (unlink(target.c_str()) != 0) Fail("erasing", found, errno);
  SyncDirectory(DirectoryOf(target), found);
}

std::string KeepBackupCopy(const std::string& name) {
  const std::string source = FindFileName(name);
  if (source.empty()) Fail("keeping a copy of", name, ENOENT);
  for (int n = 0; n <= 99; ++n) {
    const std::string backup = BackupName(source, n);
    const std::string existing = FindFileName(backup);
    if (!existing.empty()) {
      if (SameContent(source, existing)) return existing;
      continue;
    }
    InputFile in(source);
    ReplacementFile out(backup);
    static unsigned char chunk[1 << 16];
    while (const size_t got = in.Read(chunk, sizeof chunk)) out.Write(chunk, got);
    in.Close();
    out.Commit();
    return backup;
  }
  Fail("keeping a copy of", source, EEXIST);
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

void SetTemporaryFileHook(void (*hook)(int fd)) { temporaryFileHook = hook; }
void SetFileChangeHook(void (*hook)(int step)) { fileChangeHook = hook; }

}  // namespace velomar
