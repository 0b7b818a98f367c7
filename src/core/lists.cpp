// Placeholder until this part is written.
#include "core/lists.h"

const char* const kAddNewOption = "Add New Option";
AttributeList attributeLists[8];
std::string listFileNames[8];
const std::string& AttributeList::Item(int n) const { static const std::string empty; return n >= 1 && n <= listCount ? items[n - 1] : empty; }
void SetListFileNames() {}
void LoadLists() {}
void SaveList(const std::string&, const std::string*, int) {}
