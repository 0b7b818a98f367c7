// What the fuzz targets share: a console that answers every wait at once and
// a private working directory, on a memory file system where there is one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace velomar {

// Binds the screen services to the silent console and enters the fuzz
// directory; the first call does the work, later calls nothing.
void EnterFuzzWorkspace();
void WriteWorkspaceFile(const std::string& name, const uint8_t* data, size_t size);
std::string ReadWorkspaceFile(const std::string& name);  // empty when missing
bool WorkspaceFileExists(const std::string& name);       // exact spelling
void ClearWorkspace();

// Stops the run with a message: the fuzzer reports it as a crash.
[[noreturn]] void FuzzFailure(const std::string& what);
#define FUZZ_CHECK(condition, what)      \
  do {                                   \
    if (!(condition)) FuzzFailure(what); \
  } while (0)

}  // namespace velomar
