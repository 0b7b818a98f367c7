#include "platform/shared_library.h"

#include <dlfcn.h>

#include <map>

namespace velomar {

namespace {

std::map<std::string, std::string>& StandIns() {
  static std::map<std::string, std::string> standIns;
  return standIns;
}

std::string LoaderReason(const char* fallback) {
  const char* reason = dlerror();
  return reason != nullptr ? std::string(reason) : std::string(fallback);
}

}  // namespace

void* OpenSharedLibrary(const char* soname, std::string& why) {
  const auto standIn = StandIns().find(soname);
  const char* name = standIn == StandIns().end() ? soname : standIn->second.c_str();
  // RTLD_NOW: a library too old for a call is found missing now, not half way
  // through a print job. The handle is never closed: the library's state
  // (CUPS' connection, chafa's threads) lives until the run ends.
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) why = LoaderReason("cannot be opened");
  return library;
}

void* FindSymbolAddress(void* library, const char* name, std::string& why) {
  dlerror();
  void* address = dlsym(library, name);
  if (address == nullptr) why = LoaderReason("a function is missing");
  return address;
}

void SetSharedLibraryStandIn(const char* soname, const char* standIn) {
  if (standIn == nullptr)
    StandIns().erase(soname);
  else
    StandIns()[soname] = standIn;
}

}  // namespace velomar
