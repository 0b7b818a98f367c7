// Several files replaced or erased as one change, with its intent record and
// the recovery of a change that a crash, a kill or a power cut interrupted.
//
// The record is input like any file of the folder (the folder may be shared,
// synced or unpacked from elsewhere), so it is carried out only when it names
// nothing but the files it is given (the journal's own, by their names in the
// data folder, without regard to case) and their temporary files, and only
// when each file's new content is known to be there or in place already (its
// size and CRC-32 are in the record). A record that names anything else, or is
// damaged, is set aside, never guessed at; a change whose new content is
// missing is refused before anything is renamed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace velomar {

// Several data files replaced or erased as one change (the ride file and list
// files whose item numbers belong together). After a crash, a kill or a power
// cut at any moment the files are all old or all new, as the next writer's
// RecoverFileChange leaves them; a failure found before anything is replaced
// (a read-only file, a full disk) replaces nothing.
//
// Every new file is written into its temporary file and synced, and so is the
// folder that holds them. Then an intent record naming each rename and
// erasure is put in place atomically (kChangeRecordName in the data folder);
// after it the renames and erasures are carried out, the folder synced, and
// the record removed.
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
  void RequireAnotherFile(const std::string& target, const std::string& name) const;
  std::vector<std::unique_ptr<ReplacementFile>> files_;
  std::vector<std::string> erasures_;      // write targets
  std::vector<std::string> erasureNames_;  // as the directory spells them, for reports
};

extern const char* const kChangeRecordName;  // ".Velomar.change"

// ---- the record --------------------------------------------------------------

struct ChangeStep {
  std::string temporary;  // empty: an erasure
  std::string target;     // the data file, as the data folder spells it
  uint64_t size = 0;      // the new content's length and CRC-32 (records of version 2)
  uint32_t crc = 0;
};
struct ChangeRecord {
  int version = 0;  // 1: written before records carried checksums
  std::vector<ChangeStep> steps;
};

// The record's steps, each name checked against `names` (the files a change
// may touch); false for any other text, with `fault` saying why in one line
// (texts from the record in it are quoted as they are) and `foreign` telling
// a record that names other files from a damaged one.
bool ParseChangeRecord(const std::string& text, const std::vector<std::string>& names, ChangeRecord& record,
                       std::string& fault, bool& foreign);
std::string ChangeRecordText(const ChangeRecord& record);

// ---- a pending change ----------------------------------------------------------

enum class StepState {
  Waiting,  // to be done: the new content is in its temporary file (an erasure: the file is there)
  Done,     // the file holds its new content already (an erasure: it is gone)
  Missing,  // neither: the change cannot be finished
};
struct StepSurvey {
  ChangeStep step;
  StepState state = StepState::Missing;
  std::string detail;  // how the files stand, in a few words
};
// What the record in the data folder says and how each of its files stands.
// Reads the files; writes nothing.
struct ChangeSurvey {
  bool present = false;  // there is a record
  std::string fault;     // why it is not carried out (damaged or foreign); empty when it can be
  bool foreign = false;
  int version = 0;
  std::vector<StepSurvey> steps;
  bool CanFinish() const;
};
ChangeSurvey SurveyFileChange(const std::vector<std::string>& names);

// For the next writer, before anything is read: carries out a pending change
// when it can be finished; a record that names other files than `names` and
// their temporary files, or that is damaged, is set aside instead (under a
// name that says so) and a one-line warning saying so is returned (empty when
// there was none). A change whose new content is missing throws RunTimeError
// naming its files, having renamed nothing. Then removes the temporary files
// of killed processes that no record names, beside each of `names`.
std::string RecoverFileChange(const std::vector<std::string>& names);

// For a reader that must not write: the files as RecoverFileChange would leave
// them, without touching any. A record that recovery would set aside is
// passed over with the view's warning; a change whose new content is missing
// throws the same RunTimeError as recovery.
FileView ViewAsRecovered(const std::vector<std::string>& names);

// Sets the record aside, whatever it says, and returns the name it now has
// (empty when there is none). The files stay as they are.
std::string DiscardFileChange();

// Identity of what the names hold now (file, size and times of each, and of a
// pending intent record): equal before and after reading means no writer
// replaced any of them meanwhile.
std::string FilesState(const std::vector<std::string>& names);

// Tests: called at each step of a FileChange's Commit of several files: 0 when
// every new file is synced, 1 when the intent record is in place, 1 + k after
// its k-th rename or erasure, and once more when the record is gone.
void SetFileChangeHook(void (*hook)(int step));

}  // namespace velomar
