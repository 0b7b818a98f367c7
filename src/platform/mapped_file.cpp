/*
 * Maps a whole file read-only for the object's lifetime and lets pages already read be dropped
 * early.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/program_exit.h"
#include "platform/files_internal.h"

namespace velomar {

MappedFile::MappedFile(const std::string& path) {
  // Opened as every file is read, refused in the same words.
  const int fd = OpenRegularFile(path, path, "opening", false, false);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // Saved because close may change errno; the destructor does not run when a constructor throws,
    // so each failure closes fd itself.
    const int error = errno;
    close(fd);
    throw RunTimeError("reading", path, std::strerror(error));
  }
  size_ = static_cast<size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file keeps a null data_ and an empty view.
  if (size_ > 0) {
    data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data_ == MAP_FAILED) {
      const int error = errno;
      data_ = nullptr;
      close(fd);
      throw RunTimeError("reading", path, std::strerror(error));
    }
  }
  // The mapping outlives the descriptor.
  close(fd);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(data_, size_);
}

void MappedFile::ReleaseBefore(size_t offset) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds down to whole pages: with 4096-byte pages, offset 10000 releases up to 8192. Released
  // bytes stay readable, fetched from the file again.
  const size_t end = offset / page * page;
  if (data_ == nullptr || end <= released_) return;
  madvise(static_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velomar
