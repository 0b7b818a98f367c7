// The DOS file system of the current directory, carried onto a Linux one.
//
// Names are matched without regard to case, so an existing VELOMAR.DAT is the
// file that "Velomar.dat" names, and it keeps its own spelling when rewritten.
// A plain name is a data file of the data folder, the current directory. A
// data file that is a symbolic link stays a link, and writing and erasing act
// on the file it names, but only while that file is in the data folder itself:
// a link that leads out of it is refused (the folder is what a rider links).
// A path with a '/' is a file the user named (an export), whose links are
// followed wherever they lead. A file nobody may write (read-only) is not
// replaced, by root neither.
// Files are read sequentially and written only whole: a replacement is built in
// a temporary file beside the old one, synced, and renamed over it, so a crash,
// a kill or a full disk leaves either the old file or the new one, never a part.
// Only regular files are read, replaced or erased: a FIFO, a device or a folder
// in a data file's place is refused at once rather than waited on or read for
// ever. Every failure throws RunTimeError naming the operation, the file and
// the system's reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velomar {

// How a reader that must not write sees the files while a change of several
// files is pending (ViewAsRecovered in file_change.h makes one): each file the
// change replaces is read from its new content, each it erases is not there.
// A reader without a view sees the files as they are.
struct FileView {
  struct Redirect {
    std::string name;  // the data file, as the change names it (matched without regard to case)
    std::string path;  // where its new content is; empty: the change erases it
  };
  std::vector<Redirect> redirects;
  std::string warning;  // a record the view passed over, in one line; empty when none
};

// The name under which a file matching `name` without regard to case exists in
// the current directory; empty when there is none. An exact spelling wins; among
// several spellings of one name on a file system that tells them apart, the
// first in byte order is taken.
std::string FindFileName(const std::string& name);
// True when the name matches a file that can be opened; a link whose file is
// gone does not count (the first write creates that file). Anything there that
// is not a regular file, and a link out of the data folder, counts too, so
// that reading it is refused.
bool PlatformFileExists(const std::string& name, const FileView* view = nullptr);

// Sequential reading of a whole file.
class InputFile {
 public:
  // The name as FindFileName resolves it, seen through `view` if there is one.
  explicit InputFile(const std::string& name, const FileView* view = nullptr);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Fills `buffer` with up to `size` bytes; fewer only at the end of the file.
  size_t Read(void* buffer, size_t size);
  // The file's length now, for sizing what it is read into.
  uint64_t Size() const;
  void Close();
  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

class FileChange;

// A file written anew. Nothing is visible under the file's name until Commit;
// a ReplacementFile destroyed without Commit removes its temporary file and
// leaves the old file exactly as it was. The temporary file is never readable
// by more people than the file it replaces (a new file: the umask's mode).
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& name);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Write(const void* data, size_t size);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes, syncs and closes the temporary file, renames it over the old one
  // and syncs the directory so the rename itself survives a power cut.
  void Commit();
  const std::string& Name() const { return name_; }

 private:
  friend class FileChange;
  // Flushes, syncs and closes the temporary file, which stays where it is.
  void Seal();
  void Flush();
  void Abandon();
  int fd_ = -1;
  std::string name_;       // the file being replaced (or created), as the directory spells it
  std::string target_;     // where it is written: name_, or the file a link of that name points to
  std::string directory_;  // the directory of target_, which holds the temporary file
  std::string tempName_;   // the temporary file beside target_
  uint64_t written_ = 0;   // the new content's length and CRC-32, for the change record
  uint32_t crc_ = 0;
  unsigned char buffer_[1 << 16];
  size_t used_ = 0;
};

// Removes the file matching `name`, if any, and syncs the directory. Of a link
// the file it points to is removed and the link is kept.
void EraseFile(const std::string& name);

// Keeps a copy of the file matching `name` under a free backup name beside it
// ("Velomar.dat" -> "Velomar.bak", then "Velomar.b01" to "Velomar.b99"); a
// backup already holding exactly the same bytes is reused. Returns its name.
std::string KeepBackupCopy(const std::string& name);

// Tests: called with each temporary file's descriptor as soon as it is created.
void SetTemporaryFileHook(void (*hook)(int fd));

}  // namespace velomar
