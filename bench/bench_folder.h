// What several benchmarks share: a console that shows nothing and answers
// every wait with Enter, and a scratch folder of their own.
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/console.h"

namespace velomar {

class SilentConsole : public Console {
 public:
  bool HasColours() const override { return true; }
  void Present(const CellGrid&, int, int, CursorShape) override {}
  InputEvent ReadEvent(int) override { return {InputEvent::Key, 13, 0, 0}; }
  void Beep(int, int) override {}
  bool ShowImage(const uint8_t*, int, int, std::string*) override { return false; }
  void Restore() override {}
};

// A new folder in the system's temporary folder (on its disk, as a rider's
// files would be), named after `prefix`, removed when the benchmark ends.
inline std::filesystem::path MakeScratchFolder(const char* prefix) {
  static std::filesystem::path made;
  std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(templ.data()) == nullptr) std::abort();
  made = templ;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(made, ec);
  });
  return made;
}

}  // namespace velomar
