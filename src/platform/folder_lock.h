// One writer per data folder. Two copies of Velomar saving into one folder
// would each write back their own view of the journal and the later save would
// drop the other's rides, so every process that may write takes this lock
// first and keeps it until it ends.
//
// The lock is flock() on the folder itself, never a lock file: nothing is left
// behind to clear up after a crash or a kill: the system drops the lock with
// the process. It is taken on the folder as the system resolves the path, so
// every path to one folder (through links or not) meets the same lock; the
// data files may not link out of the folder, where the lock would not reach.
#pragma once
#include <string>

namespace velomar {

class FolderLock {
 public:
  // Tries once, without waiting. Throws RunTimeError when the folder cannot be
  // opened at all; Held() tells whether the lock is ours.
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace velomar
