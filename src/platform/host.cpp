/*
 * Wraps the system calls for the working folder, local dates, core counts and whole-file reads.
 * Folder and file failures become a RunTimeError with the system's reason, while LocalDateOf
 * returns false and UsableCores falls back to 1.
 */
#include "platform/host.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include "base/program_exit.h"
#include "platform/files_internal.h"

namespace velomar {

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    // ERANGE only means the path did not fit, so the buffer doubles from 256 and the call is
    // repeated.
    if (errno != ERANGE) throw RunTimeError("finding", "the current folder", std::strerror(errno));
    buffer.resize(buffer.size() * 2);
  }
}

void ChangeDirectory(const std::string& folder) {
  if (chdir(folder.c_str()) != 0) throw RunTimeError("opening the folder", folder, std::strerror(errno));
}

bool LocalDateOf(double utcSeconds, SystemDate& date) {
  // Converting a double that time_t cannot hold is undefined, so wild values stop here.
  if (!std::isfinite(utcSeconds) || utcSeconds < -1e15 || utcSeconds > 1e15) return false;
  // Rounds down, so -0.5 belongs to the second before 1970 and not to the first one of it.
  const std::time_t t = static_cast<std::time_t>(std::floor(utcSeconds));
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return false;
  date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
  return true;
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

std::string ReadRegularFile(const std::string& path) {
  struct Descriptor {
    int fd;
    // Closes the file on return and on every throw below.
    ~Descriptor() { close(fd); }
  } file{OpenRegularFile(path, path, "opening", false, false)};
  struct stat st;
  if (fstat(file.fd, &st) != 0) throw RunTimeError("reading", path, std::strerror(errno));
  std::string bytes;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  for (;;) {
    // Also reached once by a file of steady size: 100 bytes fill the buffer, it grows to 65636,
    // the next read returns 0 and the end is trimmed back to 100.
    if (got == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew meanwhile
    const ssize_t n = read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw RunTimeError("reading", path, std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace velomar
