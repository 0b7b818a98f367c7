// A file named by the user, mapped into memory read-only rather than copied:
// an archive of a rider's whole history may be gigabytes, and the threads of
// an import read its members side by side from the one mapping.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace velomar {

class MappedFile {
 public:
  // Only a regular file (through links) is mapped; a folder, a FIFO or a
  // device is refused as ReadRegularFile refuses it. Throws RunTimeError.
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return {static_cast<const char*>(data_), size_}; }
  // A reader that goes through the file once lets go of what it has read, so
  // a long file is never in memory whole.
  void ReleaseBefore(size_t offset);

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
  size_t released_ = 0;
};

// Whether the path names a folder (through links); false when it names
// nothing or anything else.
bool IsFolder(const std::string& path);

}  // namespace velomar
