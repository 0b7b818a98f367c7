#include "platform/console.h"

#include <cstdlib>

namespace velomar {

namespace {
Console* current = nullptr;
}

Console& TheConsole() {
  if (current == nullptr) std::abort();  // a program or test that forgot SetConsole
  return *current;
}

void SetConsole(Console* console) { current = console; }

}  // namespace velomar
