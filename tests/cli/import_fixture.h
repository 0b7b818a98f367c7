// The import tests' fixture: a fresh folder as the journal, TZ=UTC0, and the
// command run on files of the folder as the command line hands them in.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/import_rules.h"
#include "core/journal.h"
#include "core/lists.h"
#include "core/rides.h"
#include "support/fixtures.h"

namespace velomar {

// A GPX track of one segment heading north from 46 N: `hundredthsOfDegree`
// of latitude (about 0.69 miles each) in `minutes`.
inline std::string Gpx(const char* startUtc, int minutes, int hundredthsOfDegree) {
  std::tm tm{};
  strptime(startUtc, "%Y-%m-%dT%H:%M:%S", &tm);
  const time_t start = timegm(&tm);
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
      "<trk><trkseg>\n";
  for (int i = 0; i <= hundredthsOfDegree; ++i) {
    const time_t t = start + static_cast<time_t>(minutes) * 60 * i / hundredthsOfDegree;
    char when[32], point[160];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    std::snprintf(point, sizeof point, "<trkpt lat=\"%.2f\" lon=\"14.00\"><time>%s</time></trkpt>\n", 46 + i / 100.0,
                  when);
    gpx += point;
  }
  return gpx + "</trkseg></trk></gpx>\n";
}

inline const char* const kCsvHeader =
    "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\n";

class ImportTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    if (const char* tz = std::getenv("TZ")) oldTz = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (oldTz.empty())
      unsetenv("TZ");
    else
      setenv("TZ", oldTz.c_str(), 1);
    tzset();
    DataTest::TearDown();
  }

  // Runs the command on files of the folder, as the command line hands them in.
  int Import(std::vector<std::string> files, std::vector<std::pair<ListKind, std::string>> attributes = {},
             bool dryRun = false) {
    CommandLine line;
    line.command = Command::Import;
    line.dryRun = dryRun;
    line.anySport = anySport;
    line.threads = threads;
    for (const auto& [kind, text] : attributes) line.attributes[kind] = text;
    for (const std::string& f : files) {
      line.files.push_back(f);
      line.paths.push_back((dir / f).string());
    }
    char *outData = nullptr, *errData = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* outStream = open_memstream(&outData, &outSize);
    std::FILE* errStream = open_memstream(&errData, &errSize);
    int code = 0;
    try {
      code = ImportCommand(line, {outStream, errStream, false});
    } catch (...) {
      std::fclose(outStream);
      std::fclose(errStream);
      std::free(outData);
      std::free(errData);
      throw;
    }
    std::fclose(outStream);
    std::fclose(errStream);
    out.assign(outData, outSize);
    err.assign(errData, errSize);
    std::free(outData);
    std::free(errData);
    // What the next program finds in the folder.
    LoadJournal(JournalAccess::Reader, nullptr);
    return code;
  }

  std::vector<RideRecord> Rides() const {
    std::vector<RideRecord> rides;
    for (const RideRecord* r = firstRide; r != nullptr; r = r->nextRide) rides.push_back(*r);
    return rides;
  }

  std::string out, err, oldTz;
  bool anySport = false;
  int threads = 0;
};

}  // namespace velomar
