// What the platform's files, file_change and host share; not for the layers above.
#pragma once
#include <sys/stat.h>

#include <string>

namespace velomar {

[[noreturn]] void Fail(const std::string& operation, const std::string& file, int error);
// Anything but a regular file (or a folder, where allowed) ends with RunTimeError.
void RequireRegular(const struct stat& st, const std::string& name, const char* operation, bool allowDirectory);
// Opens `path` for reading only if it is a regular file (a folder too when
// `allowDirectory`), without waiting on a FIFO or opening a device; links are
// followed unless `noFollow`. Throws RunTimeError(operation, shownName, ...),
// "Not a regular file" for anything else. Returns the descriptor.
int OpenRegularFile(const std::string& path, const std::string& shownName, const char* operation, bool allowDirectory,
                    bool noFollow);

std::string DirectoryOf(const std::string& path);
std::string BaseOf(const std::string& path);
// Where a write to `entry` lands: for a data file, its name in the data folder
// after its links; for a path, the file its links lead to. A data file linked
// out of the folder is refused with RunTimeError(operation, entry, ...).
std::string WriteTarget(const std::string& entry, const char* operation);
void RequireWritable(const std::string& path, const std::string& name, const char* operation);
void SyncDirectory(const std::string& directory, const std::string& forFile);
void RemoveStaleTemporaryFiles(const std::string& directory, const std::string& name);
std::string ErasureTarget(const std::string& name, std::string& found);

bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// A temporary file's name as ReplacementFile makes it, ".<of>.<pid>-<n>.tmp"
// with plain digits; `of` gets the file it is the new content of.
bool ReadTemporaryFileName(const std::string& name, std::string& of, long& pid);

}  // namespace velomar
