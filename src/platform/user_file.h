// Files the user named for an import, read with plain reads only, never
// mapped: a mapped file that shrinks while it is read (a sync client, another
// program writing it) ends the process with SIGBUS, where a read just gives
// fewer bytes, which the readers refuse as a file cut short.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velomar {

// A regular file (through links), opened as ReadRegularFile opens it: a
// folder, a FIFO or a device is refused in the same words. Throws RunTimeError.
class UserFile {
 public:
  explicit UserFile(const std::string& path);
  ~UserFile();
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  // The file's length now.
  uint64_t Size() const;
  // Up to `size` bytes from `offset`, fewer only at the end of the file. Safe
  // from several threads at once: the threads of an import read the members
  // of one archive side by side.
  size_t ReadAt(uint64_t offset, void* buffer, size_t size) const;
  // Everything from `offset` to the end, as the file is now.
  std::string ReadFrom(uint64_t offset) const;
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// The whole content of a file, read into pages of its own that a reader going
// through it once gives back behind it: a ride table of millions of rows is
// never in memory beside all the rides it has become.
class FileContent {
 public:
  explicit FileContent(const UserFile& file);
  ~FileContent();
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;

  std::string_view Bytes() const { return {data_, size_}; }
  // The bytes before `offset` are not read again.
  void ReleaseBefore(size_t offset);

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t released_ = 0;
};

// Whether the path names a folder (through links); false when it names
// nothing or anything else.
bool IsFolder(const std::string& path);

}  // namespace velomar
