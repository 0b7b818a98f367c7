// velomar export as a whole, on a journal written into a fresh folder: the
// rides in date order, the rider's unit, and every way the output can fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "base/units.h"
#include "cli/commands.h"
#include "cli/import_rules.h"
#include "core/rides.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

class ExportTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    WriteFile("Bike.VM", "Road\r\nGravel, wet\r\nAdd New Option\r\n");
    for (const char* name : {"Starts.VM", "Finishes.VM", "Routes.VM", "Weather.VM", "User1.VM", "User2.VM"})
      WriteFile(name, "Add New Option\r\n");
  }
  // Rides in the order given, which need not be the order of their dates.
  void Rides(const std::vector<std::pair<DayNumber, double>>& rides) {
    std::string bytes;
    for (const auto& [day, miles] : rides) {
      RideRecord r{};
      r.rideDate = day;
      r.miles = DoubleToReal6(miles);
      r.hours = 1;
      r.bike = 2;
      uint8_t record[kRideFileRecordSize];
      EncodeRide(r, record);
      bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    WriteFile("Velomar.dat", bytes);
  }
  // Runs the command into a temporary file; its text, or the error's.
  std::string Export(const std::string& format, std::FILE* into = nullptr) {
    CommandLine line;
    line.command = Command::Export;
    line.format = format;
    std::FILE* out = into != nullptr ? into : std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::string text;
    try {
      EXPECT_EQ(ExportCommand(line, {out, err, false}), 0);
      std::rewind(out);
      char chunk[4096];
      while (const size_t n = std::fread(chunk, 1, sizeof chunk, out)) text.append(chunk, n);
    } catch (const RunTimeError& e) {
      text = std::string("error: ") + e.what();
    }
    if (into == nullptr) std::fclose(out);
    std::fclose(err);
    return text;
  }
};

TEST_F(ExportTest, RidesComeInDateOrderKeepingTheOrderOfOneDay) {
  const DayNumber d = DayNumberOfCalendarDate(2020, 3, 25);
  Rides({{d + 1, 3}, {d, 1}, {d - 31, 0.5}, {d, 2}});
  EXPECT_EQ(Export("csv"),
            "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\r\n"
            "2020-02-23,\"Gravel, wet\",0.5,1,0,,,,,,,,\r\n"
            "2020-03-25,\"Gravel, wet\",1,1,0,,,,,,,,\r\n"
            "2020-03-25,\"Gravel, wet\",2,1,0,,,,,,,,\r\n"
            "2020-03-26,\"Gravel, wet\",3,1,0,,,,,,,,\r\n");
}

// In km the column is km and its values read back to the stored miles as a
// km column is read, so an export in km imports to the same bytes.
TEST_F(ExportTest, KilometresInTheirOwnColumn) {
  const DayNumber d = DayNumberOfCalendarDate(2020, 3, 25);
  Rides({{d, MilesFromKm(40)}, {d, 24.85484768}, {d, 10}});
  displaySettings.unit = DistanceUnit::Km;
  EXPECT_EQ(Export("csv"),
            "date,bike,km,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\r\n"
            "2020-03-25,\"Gravel, wet\",40,1,0,,,,,,,,\r\n"
            // Miles rounded to 8 decimals are not 40 km: as many decimals as they take.
            "2020-03-25,\"Gravel, wet\",39.9999999847,1,0,,,,,,,,\r\n"
            "2020-03-25,\"Gravel, wet\",16.09344,1,0,,,,,,,,\r\n");
  const std::string json = Export("json");
  EXPECT_NE(json.find("\"bike\":\"Gravel, wet\",\"km\":16.09344,\"hours\":1"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"miles\""), std::string::npos) << json;
}

TEST_F(ExportTest, AFullStandardOutputIsARunTimeErrorWithItsReason) {
  Rides({{DayNumberOfCalendarDate(2020, 3, 25), 1}});
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(Export("csv", full), "error: writing standard output: No space left on device");
  EXPECT_EQ(Export("json", full), "error: writing standard output: No space left on device");
  std::fclose(full);
}

// A failed --output leaves nothing behind it: no file, no temporary file.
TEST_F(ExportTest, AnOutputThatCannotBeWrittenLeavesNothing) {
  Rides({{DayNumberOfCalendarDate(2020, 3, 25), 1}});
  std::filesystem::create_directory(dir / "out");
  CommandLine line;
  line.command = Command::Export;
  line.format = "csv";
  line.output = (dir / "out" / "missing" / "rides.csv").string();
  std::FILE* err = std::tmpfile();
  EXPECT_THROW(ExportCommand(line, {stdout, err, false}), RunTimeError);
  std::fclose(err);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

}  // namespace

}  // namespace velomar
