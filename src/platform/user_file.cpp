/*
 * Reads a file through one descriptor, always at explicit offsets. ReadAt repeats partial reads
 * until the buffer is full or the file ends, so a short count means the end. ReadFrom and the
 * FileContent constructor rely on this, enlarging their buffers until a read leaves room over.
 */
#include "platform/user_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/program_exit.h"
#include "platform/files_internal.h"

namespace velomar {

UserFile::UserFile(const std::string& path) : path_(path) {
  fd_ = OpenRegularFile(path, path, "opening", false, false);
}

UserFile::~UserFile() {
  if (fd_ >= 0) close(fd_);
}

uint64_t UserFile::Size() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail("reading", path_, errno);
  return static_cast<uint64_t>(st.st_size);
}

size_t UserFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  auto* to = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd_, to + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("reading", path_, errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::string UserFile::ReadFrom(uint64_t offset) const {
  const uint64_t size = Size();
  std::string bytes;
  bytes.resize(static_cast<size_t>(size > offset ? size - offset : 0));
  size_t got = 0;
  for (;;) {
    // A full buffer does not prove the end: 100 bytes expected and read still lead to a 65636-byte
    // buffer and another read, which returns 0 if nothing was added.
    if (got == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew meanwhile
    const size_t n = ReadAt(offset + got, bytes.data() + got, bytes.size() - got);
    got += n;
    if (got < bytes.size()) break;
  }
  bytes.resize(got);
  return bytes;
}

namespace {

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// The result is larger than `bytes`, never equal: with 4096-byte pages, 4096 gives 8192, so a file
// of unchanged size needs no mremap.
size_t WholePages(size_t bytes) {
  const size_t page = PageSize();
  return (bytes / page + 1) * page;  // at least one page, also for an empty file
}

}  // namespace

FileContent::FileContent(const UserFile& file) {
  capacity_ = WholePages(static_cast<size_t>(file.Size()));
  void* pages = mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) Fail("reading", file.Path(), errno);
  data_ = static_cast<char*>(pages);
  try {
    for (;;) {
      size_ += file.ReadAt(size_, data_ + size_, capacity_ - size_);
      if (size_ < capacity_) break;
      // The file grew meanwhile.
      const size_t larger = WholePages(capacity_ * 2);
      pages = mremap(data_, capacity_, larger, MREMAP_MAYMOVE);
      if (pages == MAP_FAILED) Fail("reading", file.Path(), errno);
      data_ = static_cast<char*>(pages);
      capacity_ = larger;
    }
  } catch (...) {
    // The destructor does not run when the constructor throws. After a failed mremap the old
    // mapping remains, and data_ and capacity_ still describe it.
    munmap(data_, capacity_);
    throw;
  }
}

FileContent::~FileContent() { munmap(data_, capacity_); }

void FileContent::ReleaseBefore(size_t offset) {
  const size_t page = PageSize();
  // Rounded down to keep the page holding `offset`: 10000 gives 8192 with 4096-byte pages.
  const size_t end = std::min(offset, size_) / page * page;
  if (end <= released_) return;
  // The addresses stay mapped for the destructor's munmap, but the dropped pages would now read as
  // zeros.
  madvise(data_ + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velomar
