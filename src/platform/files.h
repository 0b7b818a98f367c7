// The DOS file system of the current directory, carried onto a Linux one.
//
// Names are matched without regard to case, so an existing VELOMAR.DAT is the
// file that "Velomar.dat" names, and it keeps its own spelling when rewritten.
// A symbolic link stays a link: writing and erasing act on the file it names.
// A file the program could not open for writing (read-only) is not replaced.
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
#include <memory>
#include <string>
#include <vector>

namespace velomar {

// The name under which a file matching `name` without regard to case exists in
// the current directory; empty when there is none. An exact spelling wins; among
// several spellings of one name on a file system that tells them apart, the
// first in byte order is taken.
std::string FindFileName(const std::string& name);
// True when the name matches a file that can be opened; a link whose file is
// gone does not count (the first write creates that file). Anything there that
// is not a regular file counts too, so that reading it is refused.
bool PlatformFileExists(const std::string& name);

// Sequential reading of a whole file.
class InputFile {
 public:
  explicit InputFile(const std::string& name);  // the name as FindFileName resolves it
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

// Several files replaced or erased as one change (the ride file and list files
// whose item numbers belong together). After a crash, a kill or a power cut at
// any moment the files are all old or all new, as the next writer's
// RecoverFileChange leaves them; a failure found before anything is replaced
// (a read-only file, a full disk) replaces nothing.
//
// Every new file is written into its temporary file and synced first. Then an
// intent record naming each rename and erasure is put in place atomically
// (kChangeRecordName in the working directory); after it the renames and
// erasures are carried out, their directories synced, and the record removed.
class FileChange {
 public:
  FileChange() = default;
  ~FileChange();  // without Commit: nothing replaced, the temporary files removed
  FileChange(const FileChange&) = delete;
  FileChange& operator=(const FileChange&) = delete;

  // The new content of `name`, written like a ReplacementFile; not Committed by the caller.
  ReplacementFile& Replace(const std::string& name);
  // Removes the file matching `name` with the change; nothing when there is none.
  void Erase(const std::string& name);
  void Commit();

 private:
  std::vector<std::unique_ptr<ReplacementFile>> files_;
  std::vector<std::string> erasures_;      // write targets
  std::vector<std::string> erasureNames_;  // as the directory spells them, for reports
};

extern const char* const kChangeRecordName;  // ".Velomar.change"

// For the next writer, before anything is read: carries out a change whose
// intent record is there (its temporary files are complete) and removes the
// temporary files of killed processes that no record names, beside each of
// `names` (through links) and in the working directory.
void RecoverFileChange(const std::vector<std::string>& names);

// For a reader that must not write: while on, InputFile and PlatformFileExists
// see the files as RecoverFileChange would leave them, without touching any.
void ViewFilesAsRecovered(bool on);

// Identity of what the names hold now (file, size and times of each, and of a
// pending intent record): equal before and after reading means no writer
// replaced any of them meanwhile.
std::string FilesState(const std::vector<std::string>& names);

// Tests: called with each temporary file's descriptor as soon as it is created.
void SetTemporaryFileHook(void (*hook)(int fd));
// Tests: called at each step of a FileChange's Commit of several files: 0 when
// every new file is synced, 1 when the intent record is in place, 1 + k after
// its k-th rename or erasure, and once more when the record is gone.
void SetFileChangeHook(void (*hook)(int step));

}  // namespace velomar
