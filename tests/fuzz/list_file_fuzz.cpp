// The list file loader on any bytes, checked against a plain reading of the
// line rules; then a save and a second load must give the same list.
#include <algorithm>
#include <string>
#include <vector>

#include "core/lists.h"
#include "fuzz_support.h"

namespace velomar {

namespace {

// The lines of a list file: the file ends at Ctrl-Z; CR, CR LF and LF end lines.
std::vector<std::string> Lines(std::string bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, std::min<size_t>(end - pos, kItemWidth)));
    pos = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

std::vector<std::string> Items(const AttributeList& list) {
  return std::vector<std::string>(list.items, list.items + list.listCount);
}

}  // namespace

}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzWorkspace();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WriteWorkspaceFile("Bike.VM", data, size);

  std::vector<std::string> expected = Lines(bytes);
  while (!expected.empty() && expected.back().empty()) expected.pop_back();
  std::string last = expected.empty() ? std::string() : expected.back();
  while (!last.empty() && last.back() == ' ') last.pop_back();
  const bool entryLast = last == kAddNewOption;
  if (entryLast) expected.pop_back();
  const bool overflow = expected.size() >= static_cast<size_t>(kListSlots);
  expected.resize(std::min<size_t>(expected.size(), kListSlots - 1));
  expected.push_back(kAddNewOption);

  LoadLists();
  const AttributeList& bike = attributeLists[Bike];
  FUZZ_CHECK(Items(bike) == expected, "items differ from the line rules");
  for (int i = bike.listCount; i < kListSlots; ++i) FUZZ_CHECK(bike.items[i].empty(), "stale slot");
  FUZZ_CHECK(ReadWorkspaceFile("Bike.VM") == bytes, "loading changed the file");
  FUZZ_CHECK(WorkspaceFileExists("Bike.bak") == overflow, "backup copy");
  if (overflow) FUZZ_CHECK(ReadWorkspaceFile("Bike.bak") == bytes, "backup differs");
  for (int k = Start; k <= User2; ++k)
    FUZZ_CHECK(ReadWorkspaceFile(listFileNames[k]) == "Add New Option\r\n", "a created list file");

  SaveList(listFileNames[Bike], bike.items, bike.listCount);
  const std::string saved = ReadWorkspaceFile("Bike.VM");
  LoadLists();
  FUZZ_CHECK(Items(attributeLists[Bike]) == expected, "a saved list loads differently");
  SaveList(listFileNames[Bike], attributeLists[Bike].items, attributeLists[Bike].listCount);
  FUZZ_CHECK(ReadWorkspaceFile("Bike.VM") == saved, "saving is not stable");
  ClearWorkspace();
  return 0;
}
