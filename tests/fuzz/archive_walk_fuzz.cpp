// The import's walk through an archive (zip, zips in zips, gzip) on any
// bytes, as far as storing its rides in memory (a dry run): an exit of 0 or
// 65, one line per ride or refusal with nothing in it a terminal would take
// for a command, and the account at the end agreeing with the refusals.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/commands.h"
#include "core/rides.h"
#include "fuzz_support.h"

namespace velomar {}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

namespace {

std::string Run(CommandLine& line, std::string& err, int& code) {
  char *outData = nullptr, *errData = nullptr;
  size_t outSize = 0, errSize = 0;
  std::FILE* out = open_memstream(&outData, &outSize);
  std::FILE* errStream = open_memstream(&errData, &errSize);
  code = ImportCommand(line, {out, errStream, false});
  std::fclose(out);
  std::fclose(errStream);
  std::string text(outData, outSize);
  err.assign(errData, errSize);
  std::free(outData);
  std::free(errData);
  return text;
}

void CheckLines(const std::string& text) {
  for (const char c : text)
    FUZZ_CHECK(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F), "a control character: " + text);
  FUZZ_CHECK(text.empty() || text.back() == '\n', "a line without its end: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzWorkspace();
  WriteWorkspaceFile("input", data, size);
  CommandLine line;
  line.command = Command::Import;
  line.dryRun = true;
  line.threads = 2;
  line.files = {"input"};
  line.paths = {"input"};
  std::string err;
  int code = 0;
  const std::string out = Run(line, err, code);
  FreeAllRides();
  FUZZ_CHECK(code == 0 || code == 65, "exit " + std::to_string(code));
  CheckLines(out);
  CheckLines(err);
  long refusals = 0;
  // One line each, "velomar: NAME: refused: REASON" (a reason may quote the words again).
  for (size_t at = 0; at < err.size();) {
    const size_t end = err.find('\n', at);
    const std::string one = err.substr(at, end - at);
    if (one.starts_with("velomar: ") && one.find(": refused: ") != std::string::npos) ++refusals;
    at = end == std::string::npos ? err.size() : end + 1;
  }
  // "N rides imported, M already there, K skipped (not rides), R refused"
  const size_t last = err.size() >= 2 ? err.rfind('\n', err.size() - 2) : std::string::npos;
  const std::string account = err.substr(last == std::string::npos ? 0 : last + 1);
  const size_t comma = account.rfind(", ");
  FUZZ_CHECK(comma != std::string::npos && account.ends_with(" refused\n") &&
                 account.find(" skipped (not rides), ") != std::string::npos,
             "account: " + account);
  const long refused = std::strtol(account.c_str() + comma + 2, nullptr, 10);
  FUZZ_CHECK(refused == refusals, "refused " + std::to_string(refused) + " but said " + std::to_string(refusals));
  FUZZ_CHECK((code == 65) == (refused > 0), "exit " + std::to_string(code) + " with " + account);
  return 0;
}
