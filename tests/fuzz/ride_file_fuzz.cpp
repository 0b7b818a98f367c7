// The ride data file loader on any bytes: whole records load in file order,
// a part record is ignored, and a save writes back exactly what was loaded.
// An input whose first byte is 0xF0-0xFF also leaves memory for only 0-15
// rides, to drive the out-of-memory path and its backup copy.
#include <algorithm>
#include <cstring>

#include "core/rides.h"
#include "fuzz_support.h"

namespace velomar {}  // namespace velomar

using namespace velomar;  // NOLINT: the entry points below are outside the namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzWorkspace();
  // Odd sizes use an upper-case name, which must be found and kept.
  const std::string name = size % 2 ? "VELOMAR.DAT" : "Velomar.dat";
  WriteWorkspaceFile(name, data, size);
  const long limit = size > 0 && data[0] >= 0xF0 ? data[0] - 0xF0 : -1;
  const size_t whole = size / kRideFileRecordSize;
  const size_t expected = limit < 0 ? whole : std::min<size_t>(whole, static_cast<size_t>(limit));

  SetRideAllocationLimit(limit);
  LoadRides();
  SetRideAllocationLimit(-1);

  // The chain: linked both ways, in file order, each record as in the file.
  std::string written;
  size_t count = 0;
  const RideRecord* prev = nullptr;
  uint8_t record[kRideFileRecordSize];
  for (RideRecord* r = firstRide; r != nullptr; r = r->nextRide, ++count) {
    FUZZ_CHECK(count < expected, "more rides than records");
    FUZZ_CHECK(r->prevRide == prev, "broken back link");
    prev = r;
    EncodeRide(*r, record);
    uint8_t original[kRideFileRecordSize];
    std::memcpy(original, data + count * kRideFileRecordSize, sizeof original);
    std::memset(original, 0, 4);
    std::memset(original + 27, 0, 4);
    FUZZ_CHECK(std::memcmp(record, original, sizeof record) == 0, "record changed on loading");
    written.append(reinterpret_cast<char*>(record), sizeof record);
  }
  FUZZ_CHECK(count == expected, "rides missing");
  FUZZ_CHECK(lastRide == prev, "lastRide is not the last ride");
  FUZZ_CHECK(currentRide == (expected < whole ? lastRide : firstRide), "currentRide");
  if (expected < whole) {
    const std::string backup = name.substr(0, name.find('.')) + ".bak";  // beside it, in its spelling
    FUZZ_CHECK(ReadWorkspaceFile(backup) == std::string(reinterpret_cast<const char*>(data), size),
               "the whole file was not kept");
  }

  SaveRides();
  FUZZ_CHECK(currentRide == nullptr, "currentRide after saving");
  if (expected == 0) {
    FUZZ_CHECK(!WorkspaceFileExists(name), "an empty chain left a file");
  } else {
    FUZZ_CHECK(ReadWorkspaceFile(name) == written, "saved bytes differ");
    FUZZ_CHECK(!WorkspaceFileExists(name == "Velomar.dat" ? "VELOMAR.DAT" : "Velomar.dat"), "a second spelling");
  }
  FreeAllRides();
  ClearWorkspace();
  return 0;
}
