// The seven attribute lists and their files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/list_kinds.h"

namespace velomar {

constexpr int kListSlots = 200;
constexpr int kItemWidth = 20;
extern const char* const kAddNewOption;  // "Add New Option"

struct AttributeList {
  std::string items[kListSlots];  // item n is items[n - 1]; at most 20 characters each
  uint8_t listCount = 0;
  const std::string& Item(int n) const;  // empty text for a number outside 1..listCount
};

extern AttributeList attributeLists[8];  // indexed by ListKind 1-7; [0] unused
extern std::string listFileNames[8];     // set at start-up

inline AttributeList& ListOf(ListKind kind) { return attributeLists[kind]; }

class ReplacementFile;
struct FileView;

void SetListFileNames();
void LoadLists();
void SaveList(const std::string& fileName, const std::string* items, int count);

// The parts of loading and saving that the menu program and the command line
// share (see journal.h). Reads the file of list `kind` into it; a missing file
// reads as the single entry "Add New Option". When the file holds more than 199
// items of the rider's own, `overfullFile` is set to its name. Through `view`,
// if given (see journal.h).
void ReadListFile(ListKind kind, std::string& overfullFile, const FileView* view = nullptr);
// The same rules for the bytes of a list file read elsewhere (another
// journal's): false when they hold more items than a list can.
bool ReadListBytes(std::string_view bytes, AttributeList& list);
// Writes the file of `count` items, each ended by CR LF.
void WriteListFile(ReplacementFile& file, const std::string* items, int count);

}  // namespace velomar
