/*
 * Gives the fuzz targets screen services bound to a console that answers by itself, and a
 * temporary directory as the current one. EnterFuzzWorkspace has to come first: listing and
 * clearing go through the path it stores, while reading and writing use names relative to the
 * current directory.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/lists.h"
#include "platform/console.h"
#include "screen/screen.h"

namespace velomar {

namespace {

class SilentConsole : public Console {
 public:
  bool HasColours() const override { return true; }
  void Present(const CellGrid&, int, int, CursorShape) override {}
  InputEvent ReadEvent(int) override {
    InputEvent e;
    e.kind = InputEvent::Key;
    e.key = 13;
    return e;
  }
  void Beep(int, int) override {}
  bool ShowImage(const uint8_t*, int, int, std::string*) override { return false; }
  void Restore() override {}
};

SilentConsole console;
std::filesystem::path workspace;

// Steps out of the directory before deleting it, and takes error codes so that a file system error
// does not throw during exit.
void RemoveWorkspace() {
  std::error_code ec;
  std::filesystem::current_path("/", ec);
  std::filesystem::remove_all(workspace, ec);
}

}  // namespace

void EnterFuzzWorkspace() {
  if (!workspace.empty()) return;
  SetConsole(&console);
  InitScreenServices();
  SetListFileNames();
  // Every input is saved with fsync; a memory file system makes that cheap.
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string templ = base + "/velomar-fuzz-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) FuzzFailure("cannot make a working directory");
  workspace = templ;
  std::filesystem::current_path(workspace);
  // Registered after workspace was constructed, so it runs before that path is destroyed.
  std::atexit(RemoveWorkspace);
}

void WriteWorkspaceFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) FuzzFailure("cannot write " + name);
}

std::string ReadWorkspaceFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares listed names, so Bike.vm does not pass for Bike.VM even where the file system ignores
// case.
bool WorkspaceFileExists(const std::string& name) {
  for (const auto& e : std::filesystem::directory_iterator(workspace))
    if (e.path().filename() == name) return true;
  return false;
}

void ClearWorkspace() {
  for (const auto& e : std::filesystem::directory_iterator(workspace)) std::filesystem::remove(e.path());
}

// abort skips the atexit handlers, so the working directory and its files stay behind.
void FuzzFailure(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace velomar
