// Several files replaced or erased as one change, with its intent record and
// the recovery of a change that a crash, a kill or a power cut interrupted.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace velomar {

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

// Tests: called at each step of a FileChange's Commit of several files: 0 when
// every new file is synced, 1 when the intent record is in place, 1 + k after
// its k-th rename or erasure, and once more when the record is gone.
void SetFileChangeHook(void (*hook)(int step));

}  // namespace velomar
