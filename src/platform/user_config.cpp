#include "platform/user_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/program_exit.h"
#include "platform/host.h"

namespace velomar {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string UserConfigPath() {
  std::string base = Variable("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = Variable("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/velomar/config";
}

std::optional<std::string> ReadFileIfThere(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    // A folder on the way that this user may not enter (HOME still naming
    // another user's home under setpriv or su) hides no file of this user's.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return std::nullopt;
    throw RunTimeError("reading", path, std::strerror(errno));
  }
  return ReadRegularFile(path);
}

}  // namespace velomar
