#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/program_exit.h"

namespace velomar {

FolderLock::FolderLock(const std::string& folder) {
  // Close-on-exec: a program started from Velomar must not keep the folder
  // locked after Velomar has ended.
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw RunTimeError("opening the folder", folder, std::strerror(errno));
  int result;
  do {
    result = flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    held_ = true;
    return;
  }
  const int error = errno;
  close(fd_);
  fd_ = -1;
  if (error != EWOULDBLOCK) throw RunTimeError("locking the folder", folder, std::strerror(error));
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace velomar
