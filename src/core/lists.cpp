// The seven attribute lists and their text files, one item per line.
#include "core/lists.h"

#include "core/app.h"
#include "platform/files.h"

namespace velomar {

const char* const kAddNewOption = "Add New Option";
AttributeList attributeLists[8];
std::string listFileNames[8];

const std::string& AttributeList::Item(int n) const {
  static const std::string empty;
  return n >= 1 && n <= listCount ? items[n - 1] : empty;
}

namespace {

constexpr char kCR = '\r', kLF = '\n', kCtrlZ = 26;

// Reads a list file by the DOS text rules: CR ends a line and an LF right
// after it belongs to the line end; Ctrl-Z or the physical end ends the file;
// a last line without a line end counts. A lone LF ends a line as well, so a
// list edited with a Unix editor reads line by line.
struct ListReader {
  explicit ListReader(AttributeList& target) : list(target) {}
  AttributeList& list;
  int lines = 0;
  // Empty lines after the last line with text are no items: an editor that
  // ends the file with a blank line must not push "Add New Option" off the end.
  int lastItem = 0;
  std::string lastItemText;
  std::string line;
  bool atLineStart = true;
  bool afterCR = false;
  bool ended = false;

  void EndLine() {
    ++lines;
    if (lines <= kListSlots) list.items[lines - 1] = line;
    if (!line.empty()) {
      lastItem = lines;
      lastItemText.swap(line);
    }
    line.clear();
    atLineStart = true;
  }

  void Feed(const char* bytes, size_t size) {
    for (size_t i = 0; i < size && !ended; ++i) {
      const char c = bytes[i];
      if (c == kCtrlZ) {
        ended = true;
        break;
      }
      if (afterCR) {
        afterCR = false;
        if (c == kLF) continue;
      }
      if (c == kCR || c == kLF) {
        EndLine();
        afterCR = c == kCR;
        continue;
      }
      atLineStart = false;
      if (line.size() < static_cast<size_t>(kItemWidth)) line += c;
    }
  }

  void Finish() {
    if (!atLineStart) EndLine();
  }
};

// The entry line as a hand edit may leave it, with blanks after it.
bool IsEntryLine(const std::string& line) {
  const size_t end = line.find_last_not_of(' ');
  return end != std::string::npos && line.compare(0, end + 1, kAddNewOption) == 0;
}

// Makes the list end with its "Add New Option" entry, which the rest of the
// program takes to be item listCount. Items keep their numbers, so the rides
// that refer to them keep their meaning. Returns false when the file held more
// items than a list can (199 of the rider's own before that entry).
bool CloseList(AttributeList& list, int lines, const std::string& lastLine) {
  const bool endsWithEntry = lines > 0 && IsEntryLine(lastLine);
  const int own = endsWithEntry ? lines - 1 : lines;
  const bool fits = own < kListSlots;
  const int count = fits ? own + 1 : kListSlots;
  list.items[count - 1] = kAddNewOption;
  for (int i = count; i < kListSlots; ++i) list.items[i].clear();
  list.listCount = static_cast<uint8_t>(count);
  return fits;
}

}  // namespace

void SetListFileNames() {
  for (const ListKind kind : kAllLists) listFileNames[kind] = DescriptorOf(kind).fileName;
}

void ReadListFile(ListKind kind, std::string& overfullFile, const FileView* view) {
  AttributeList& list = attributeLists[kind];
  ListReader reader(list);
  if (PlatformFileExists(listFileNames[kind], view)) {
    InputFile file(listFileNames[kind], view);
    char chunk[4096];
    while (!reader.ended) {
      const size_t got = file.Read(chunk, sizeof chunk);
      reader.Feed(chunk, got);
      if (got < sizeof chunk) break;
    }
    file.Close();
    reader.Finish();
    if (!CloseList(list, reader.lastItem, reader.lastItemText)) overfullFile = file.Name();
    return;
  }
  CloseList(list, 0, {});
}

bool ReadListBytes(std::string_view bytes, AttributeList& list) {
  ListReader reader(list);
  reader.Feed(bytes.data(), bytes.size());
  reader.Finish();
  return CloseList(list, reader.lastItem, reader.lastItemText);
}

void LoadLists() {
  for (const ListKind kind : kAllLists) attributeLists[kind].listCount = 0;
  for (const ListKind kind : kAllLists) {
    const std::string& name = listFileNames[kind];
    if (!PlatformFileExists(name)) {
      ReplacementFile file(name);
      file.Write(std::string(kAddNewOption) + "\r\n");
      file.Commit();
    }
    std::string overfull;
    ReadListFile(kind, overfull);
    if (!overfull.empty()) {
      // The items past the 199th have no slot; the next save of this list would
      // lose them, so the whole file is kept aside first and the rider is told.
      const std::string backup = KeepBackupCopy(overfull);
      ShowStandardScreen();
      ShowCentredNotice("  " + overfull + " has over 199 items: the whole file is kept in " + backup + "  ");
    }
  }
}

void WriteListFile(ReplacementFile& file, const std::string* items, int count) {
  for (int i = 0; i < count && i < kListSlots; ++i) {
    file.Write(items[i]);
    file.Write("\r\n", 2);
  }
}

void SaveList(const std::string& fileName, const std::string* items, int count) {
  ReplacementFile file(fileName);
  WriteListFile(file, items, count);
  file.Commit();
}

}  // namespace velomar
