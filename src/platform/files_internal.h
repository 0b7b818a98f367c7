// What files.cpp and file_change.cpp share; not for the layers above.
#pragma once
#include <sys/stat.h>

#include <string>

namespace velomar {

[[noreturn]] void Fail(const std::string& operation, const std::string& file, int error);
void RequireRegular(const struct stat& st, const std::string& name, const char* operation, bool allowDirectory);
std::string DirectoryOf(const std::string& path);
std::string BaseOf(const std::string& path);
std::string WriteTarget(const std::string& entry);
void RequireWritable(const std::string& path, const std::string& name, const char* operation);
void SyncDirectory(const std::string& directory, const std::string& forFile);
void RemoveStaleTemporaryFiles(const std::string& directory, const std::string& name);
std::string ErasureTarget(const std::string& name, std::string& found);

// A reader's view of a pending change (file_change.cpp).
extern bool viewAsRecovered;
bool PathAsRecovered(std::string& path);

}  // namespace velomar
