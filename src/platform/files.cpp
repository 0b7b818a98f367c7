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

#include <zlib.h>

#include "base/program_exit.h"
#include "platform/file_change.h"
#include "platform/files_internal.h"

namespace velomar {

[[noreturn]] void Fail(const std::string& operation, const std::string& file, int error) {
  throw RunTimeError(operation, file, std::strerror(error));
}

// A FIFO would hold the program in open() until some writer came; a device
// like /dev/zero would be read without end. Neither is a journal.
const char* const kNotARegularFile = "Not a regular file";

// A rider who keeps the journal elsewhere links the folder, not its files: a
// file linked from another folder would be written there behind the back of
// the lock, which only covers this folder.
const char* const kLinkOutOfFolder =
    "a link that leads out of the data folder; link the folder instead (--dir or VELOMAR_DIR may be a link)";

// Ride and list names are plain ASCII, as DOS had them, so an ASCII case-blind
// compare is the DOS rule. strcasecmp would follow the terminal's locale.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool ReadTemporaryFileName(const std::string& name, std::string& of, long& pid) {
  // Read from the end: ".<of>.<pid>-<attempt>.tmp", digits only, no sign, no blank.
  auto digitsBefore = [&](size_t end, size_t& start) {
    start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9' && end - start < 10) --start;
    return start < end && (start == 0 || name[start - 1] < '0' || name[start - 1] > '9');
  };
  if (name.size() < 9 || name[0] != '.' || name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
  size_t attempt, owner;
  if (!digitsBefore(name.size() - 4, attempt) || attempt < 2 || name[attempt - 1] != '-') return false;
  if (!digitsBefore(attempt - 1, owner) || owner < 3 || name[owner - 1] != '.') return false;
  of = name.substr(1, owner - 2);
  pid = std::strtol(name.c_str() + owner, nullptr, 10);
  return !of.empty() && pid > 0 && pid <= 0x7fffffffL;
}

namespace {

void (*temporaryFileHook)(int fd) = nullptr;

// Names in the directory the program works in.
std::string FindInDirectory(const std::string& name) {
  DIR* dir = opendir(".");
  if (dir == nullptr) Fail("reading the directory for", name, errno);
  std::string found;
  bool foundIsDirectory = false;
  errno = 0;
  while (dirent* entry = readdir(dir)) {
    if (!SameNameIgnoringCase(entry->d_name, name)) continue;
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

// The backup name of `name` for attempt n: stem + ".bak", then ".b01" to ".b99".
std::string BackupName(const std::string& name, int n) {
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (n == 0) return stem + ".bak";
  char ext[8];
  std::snprintf(ext, sizeof ext, ".b%02d", n);
  return stem + ext;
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

}  // namespace

// Refuses anything in a data file's place that is not a regular file; a folder
// is left to fail on its own ("Is a directory") where the caller wants that.
void RequireRegular(const struct stat& st, const std::string& name, const char* operation, bool allowDirectory) {
  if (S_ISREG(st.st_mode) || (allowDirectory && S_ISDIR(st.st_mode))) return;
  if (S_ISDIR(st.st_mode)) Fail(operation, name, EISDIR);
  throw RunTimeError(operation, name, kNotARegularFile);
}

int OpenRegularFile(const std::string& path, const std::string& shownName, const char* operation, bool allowDirectory,
                    bool noFollow) {
  // Looked at before opening, so that no device is ever opened; and again on
  // what was opened, in case something else was put there meanwhile.
  // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat sees it.
  struct stat st;
  if ((noFollow ? lstat(path.c_str(), &st) : stat(path.c_str(), &st)) == 0)
    RequireRegular(st, shownName, operation, allowDirectory);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) Fail(operation, shownName, errno);
  try {
    if (fstat(fd, &st) != 0) Fail(operation, shownName, errno);
    RequireRegular(st, shownName, operation, allowDirectory);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) Fail(operation, shownName, errno);
  } catch (...) {
    close(fd);
    throw;
  }
  return fd;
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

namespace {

bool IsDataFileName(const std::string& name) { return name.find('/') == std::string::npos; }

// The file a link names, link by link, which need not exist yet.
std::string FollowLinks(const std::string& entry) {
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

// The name in the data folder that `path` (where a link led) is, or empty
// when it is somewhere else. The folder is told by its identity, not by the
// spelling of the path, so "../journal/x" and an absolute path count as well.
std::string NameInDataFolder(const std::string& path) {
  const std::string base = BaseOf(path);
  if (base.empty() || base == "." || base == "..") return {};
  if (path == base) return base;
  struct stat folder, here;
  if (stat(DirectoryOf(path).c_str(), &folder) != 0 || stat(".", &here) != 0) return {};
  return folder.st_dev == here.st_dev && folder.st_ino == here.st_ino ? base : std::string();
}

}  // namespace

// Where a write to the directory entry `entry` really lands. A rider who
// links Velomar.dat to another file of the folder expects the saves to go
// there: renaming a new file over the link would replace the link by a plain
// file and leave the file it named behind, unchanged from then on. So a link
// is followed to the file it names, which must be in the data folder.
std::string WriteTarget(const std::string& entry, const char* operation) {
  const std::string path = FollowLinks(entry);
  if (!IsDataFileName(entry) || path == entry) return path;
  const std::string name = NameInDataFolder(path);
  if (!name.empty()) return name;
  // A device or a FIFO is no data file wherever it is; that says more.
  struct stat st;
  if (stat(path.c_str(), &st) == 0) RequireRegular(st, entry, operation, true);
  throw RunTimeError(operation, entry, kLinkOutOfFolder);
}

// The program writes over a file only where it could have opened it for
// writing: a journal or list the rider made read-only stays as it is, though
// the rename of a replacement would not be stopped by the file's own mode.
// Root passes every access check; a file nobody may write (chmod a-w) was
// still marked read-only by its rider, so it stays as it is for root too.
void RequireWritable(const std::string& path, const std::string& name, const char* operation) {
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Fail(operation, name, errno);
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) Fail(operation, name, EACCES);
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
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    std::string of;
    long pid = 0;
    if (!ReadTemporaryFileName(entry->d_name, of, pid) || of != name) continue;
    if (pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& n : stale) unlink((directory == "." ? n : directory + "/" + n).c_str());
}

std::string FindFileName(const std::string& name) {
  if (name.empty()) return {};
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return name;
  return FindInDirectory(name);
}

namespace {

// The view's word on `name`: null when the view leaves the file as it is.
const FileView::Redirect* RedirectOf(const FileView* view, const std::string& name) {
  if (view == nullptr) return nullptr;
  for (const FileView::Redirect& r : view->redirects)
    if (SameNameIgnoringCase(r.name, name)) return &r;
  return nullptr;
}

}  // namespace

// A link whose file is gone names no file yet: the first write creates it.
bool PlatformFileExists(const std::string& name, const FileView* view) {
  const std::string found = FindFileName(name);
  const std::string entry = found.empty() ? name : found;
  struct stat st;
  if (const FileView::Redirect* r = RedirectOf(view, entry))
    return !r->path.empty() && lstat(r->path.c_str(), &st) == 0;
  if (found.empty()) return false;
  std::string path;
  try {
    path = FollowLinks(entry);
  } catch (const RunTimeError&) {
    return false;  // a circle of links: the first write reports it
  }
  if (IsDataFileName(entry) && path != entry && NameInDataFolder(path).empty()) return true;
  return stat(path.c_str(), &st) == 0;
}

// ---- reading -----------------------------------------------------------------

InputFile::InputFile(const std::string& name, const FileView* view) {
  const std::string found = FindFileName(name);
  name_ = found.empty() ? name : found;
  std::string path;
  if (const FileView::Redirect* r = RedirectOf(view, name_)) {
    if (r->path.empty()) Fail("opening", name_, ENOENT);
    path = r->path;
  } else {
    path = WriteTarget(name_, "opening");
  }
  // A data file's links were followed just now, and only into the folder.
  fd_ = OpenRegularFile(path, name_, "opening", true, IsDataFileName(name_));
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
  target_ = WriteTarget(name_, "replacing");
  directory_ = DirectoryOf(target_);
  // A data file's temporary file is named after the file itself, so a change
  // record can name it by a pattern; a link's file is in the same folder.
  const std::string base = IsDataFileName(name_) ? name_ : BaseOf(target_);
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
  crc_ = static_cast<uint32_t>(crc32_z(crc_, buffer_, used_));
  written_ += used_;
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

// What erasing `name` removes: the file a link of that name points to, checked
// to be a regular file that may be erased. Empty when there is nothing to
// erase; `found` gets the name as the directory spells it, for reports.
std::string ErasureTarget(const std::string& name, std::string& found) {
  found = FindFileName(name);
  if (found.empty()) return {};
  std::string target = WriteTarget(found, "erasing");
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    Fail("erasing", found, errno);
  }
  RequireRegular(st, found, "erasing", false);
  RequireWritable(target, found, "erasing");
  return target;
}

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

void SetTemporaryFileHook(void (*hook)(int fd)) { temporaryFileHook = hook; }

}  // namespace velomar
