// Libraries opened when first needed. Printing (CUPS with its TLS, Kerberos
// and service discovery) and chart conversion (chafa and GLib) bring in some
// thirty libraries between them; linked in, every run would load them all
// before its first line, though most runs never print or draw. Each user keeps
// its own table of the calls it makes, typed by the library's own declarations
// (decltype), and fills it through FindSymbol.
#pragma once
#include <cstring>
#include <string>

namespace velomar {

// The library by its soname (e.g. "libcups.so.2"), opened once and kept for the
// rest of the run; nullptr when it cannot be opened, with the loader's reason.
void* OpenSharedLibrary(const char* soname, std::string& why);

// The address of `name` in an opened library; nullptr with the reason.
void* FindSymbolAddress(void* library, const char* name, std::string& why);

// `fn` set to the function `name` of the library, typed as the caller declared
// it; false with the reason when the library has no such function.
template <class Function>
bool FindSymbol(void* library, const char* name, Function*& fn, std::string& why) {
  void* address = FindSymbolAddress(library, name, why);
  if (address == nullptr) return false;
  // An object pointer from dlsym becomes a function pointer: POSIX makes them
  // the same size, and memcpy says so without a cast the language leaves open.
  static_assert(sizeof fn == sizeof address);
  std::memcpy(&fn, &address, sizeof fn);
  return true;
}

// Tests: `soname` opened under the name `standIn` instead (a name that does not
// exist shows a missing library); nullptr for standIn ends it.
void SetSharedLibraryStandIn(const char* soname, const char* standIn);

}  // namespace velomar
