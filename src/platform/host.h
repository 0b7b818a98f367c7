// What the command line asks of the system besides the data files: the
// current directory, the local calendar, and reading a file named by the user.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace velomar {

constexpr int kStandardErrorFd = 2;

// Both throw RunTimeError naming the folder and the system's reason.
std::string CurrentDirectory();
void ChangeDirectory(const std::string& folder);

// The local calendar date (the time zone of the environment, TZ) of an instant
// given in seconds since 1970 UTC. False when the C library cannot tell it.
bool LocalDateOf(double utcSeconds, SystemDate& date);

// The cores this process may run on (its CPU affinity, as taskset sets it), at least 1.
int UsableCores();

// The whole content of a regular file (through symbolic links, wherever they
// lead: the user named it). A folder, a FIFO or a device is refused as a data
// file is, rather than read: a FIFO would wait forever and a device could
// return bytes without end. Throws RunTimeError.
std::string ReadRegularFile(const std::string& path);

}  // namespace velomar
