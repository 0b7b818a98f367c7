// velomar import as a whole, on files written into a fresh folder: which item
// each attribute gets, the duplicate rule, refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "import_fixture.h"

namespace velomar {

namespace {

TEST_F(ImportTest, DeviceRideGetsItsValuesAndAttributesNotDefined) {
  WriteFile("ride.gpx", Gpx("2017-06-12T10:00:00", 60, 10));
  EXPECT_EQ(Import({"ride.gpx"}), 0) << err;
  EXPECT_EQ(out, "ride.gpx: imported 2017-06-12, 6.91 miles, 1 h 00 min\n");
  const auto rides = Rides();
  ASSERT_EQ(rides.size(), 1u);
  EXPECT_EQ(rides[0].rideDate, DayNumberOfCalendarDate(2017, 6, 12));
  EXPECT_EQ(rides[0].miles, DoubleToReal6(6.91));
  EXPECT_EQ(rides[0].hours, 1);
  EXPECT_EQ(rides[0].minutes, 0);
  for (int kind = Bike; kind <= User2; ++kind) {
    EXPECT_EQ(ListOf(static_cast<ListKind>(kind)).listCount, 1);
    EXPECT_EQ(ItemNumberOf(rides[0], static_cast<ListKind>(kind)), 1);  // the entry: not defined
  }
  EXPECT_EQ(rides[0].weight, 0);
  EXPECT_EQ(rides[0].pulse, 0);
}

TEST_F(ImportTest, RealDeviceFilesInTheirLocalDate) {
  const struct {
    const char* file;
    const char* tz;
    const char* said;
  } cases[] = {
      {"garmin-fenix-5-bike.fit", "UTC0", "imported 2017-06-12, 0.29 miles, 0 h 01 min"},
      {"garmin-edge-820-bike.fit", "UTC0", "imported 2017-06-12, 0.28 miles, 0 h 01 min"},
      // 16:10 UTC is already the next morning ten hours east.
      {"garmin-edge-820-bike.fit", "XYZ-10", "imported 2017-06-13, 0.28 miles, 0 h 01 min"},
      // Eight tracks, one of them empty: the gaps between them are no riding time.
      {"cerknicko-jezero.gpx", "UTC0", "imported 2010-08-05, 2.84 miles, 1 h 11 min"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.file) + " " + k.tz);
    std::filesystem::remove(dir / "Velomar.dat");
    FreeAllRides();
    setenv("TZ", k.tz, 1);
    tzset();
    const std::string path = std::string(VELOMAR_SAMPLES) + "/" + k.file;
    CommandLine line;
    line.command = Command::Import;
    line.files = line.paths = {path};
    char* data = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    EXPECT_EQ(ImportCommand(line, {stream, stderr, false}), 0);
    std::fclose(stream);
    EXPECT_EQ(std::string(data, size), path + ": " + k.said + "\n");
    std::free(data);
  }
}

TEST_F(ImportTest, DeviceFilesThatAreNoRideAreRefused) {
  // A FIT file cut in the middle, as a device that lost power leaves it.
  std::ifstream fit(std::string(VELOMAR_SAMPLES) + "/garmin-fenix-5-bike.fit", std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(fit)), std::istreambuf_iterator<char>());
  WriteFile("cut.fit", whole.substr(0, whole.size() / 2));
  // An empty GPX file.
  WriteFile("empty.gpx", "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"x\"></gpx>");
  const std::string fixtures = VELOMAR_FIXTURES;
  CommandLine line;
  line.command = Command::Import;
  line.files = {"course.fit", "course.tcx", "cut.fit", "empty.gpx"};
  line.paths = {fixtures + "/cerknicko-jezero-course.fit", fixtures + "/cerknicko-jezero-course.tcx",
                (dir / "cut.fit").string(), (dir / "empty.gpx").string()};
  char* data = nullptr;
  size_t size = 0;
  std::FILE* errors = open_memstream(&data, &size);
  EXPECT_EQ(ImportCommand(line, {stdout, errors, false}), 65);
  std::fclose(errors);
  const std::string said(data, size);
  std::free(data);
  for (const std::string& name : line.files)
    EXPECT_NE(said.find("velomar: " + name + ": refused: "), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(dir / "Velomar.dat"));
}

TEST_F(ImportTest, AttributesByTextExistingNewOrNotDefined) {
  WriteFile("Bike.VM", "Road\r\nAdd New Option\r\n");
  WriteFile("Weather.VM", "Sunny\r\nAdd New Option\r\n");
  // A ride already there without a bike holds the entry's number (2).
  WriteFile("old.gpx", Gpx("2017-06-01T10:00:00", 30, 5));
  ASSERT_EQ(Import({"old.gpx"}), 0) << err;
  const std::string weatherFile = ReadFile("Weather.VM");

  WriteFile("new.gpx", Gpx("2017-06-12T10:00:00", 60, 10));
  ASSERT_EQ(Import({"new.gpx"}, {{Bike, "Gravel bike with a very long name"}, {Weather, "Sunny"}, {Route, ""}}), 0)
      << err;
  EXPECT_EQ(ReadFile("Bike.VM"), "Road\r\nGravel bike with a v\r\nAdd New Option\r\n");
  EXPECT_EQ(ReadFile("Weather.VM"), weatherFile);  // an existing item: the list is not written
  const auto rides = Rides();
  ASSERT_EQ(rides.size(), 2u);
  EXPECT_EQ(rides[1].bike, 2);     // the new item
  EXPECT_EQ(rides[1].weather, 1);  // Sunny
  EXPECT_EQ(rides[1].route, 1);    // an empty text: not defined
  // The older ride still has no bike: it follows the entry to its new number.
  EXPECT_EQ(rides[0].bike, 3);
  EXPECT_EQ(ListOf(Bike).Item(rides[0].bike), kAddNewOption);
}

TEST_F(ImportTest, AFullListRefusesOnlyANewItem) {
  std::string bikes;
  for (int i = 1; i <= kListSlots - 1; ++i) bikes += "Bike " + std::to_string(i) + "\r\n";
  bikes += "Add New Option\r\n";
  WriteFile("Bike.VM", bikes);
  WriteFile("ride.gpx", Gpx("2017-06-12T10:00:00", 60, 10));
  EXPECT_EQ(Import({"ride.gpx"}, {{Bike, "One more"}}), 65);
  EXPECT_NE(err.find("ride.gpx: refused: the Bike list is full"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "Velomar.dat"));
  EXPECT_EQ(ReadFile("Bike.VM"), bikes);
  // An item the full list has is still taken.
  EXPECT_EQ(Import({"ride.gpx"}, {{Bike, "Bike 199"}}), 0) << err;
  ASSERT_EQ(Rides().size(), 1u);
  EXPECT_EQ(Rides()[0].bike, 199);
}

TEST_F(ImportTest, ARecordedRideIsThereByDateMilesAndTimeATableRowByEveryField) {
  WriteFile("ride.gpx", Gpx("2017-06-12T10:00:00", 60, 10));
  WriteFile("copy.gpx", Gpx("2017-06-12T18:00:00", 60, 10));  // same day, miles and time
  // A commute there and back (one day, the same miles and time, other texts),
  // two rows alike, and the recorded ride's values with a bike.
  const std::string rows =
      "2024-05-02,Road,7.50,0,25,Home,Work,,,,,,\n2024-05-02,Road,7.50,0,25,Work,Home,,,,,,\n"
      "2017-06-13,,5,0,30,,,,,,,,\n2017-06-13,,5,0,30,,,,,,,,\n2017-06-12,Road,6.91,1,0,,,,,,,,\n";
  WriteFile("rides.csv", std::string(kCsvHeader) + rows);
  ASSERT_EQ(Import({"ride.gpx", "copy.gpx", "rides.csv"}), 0) << err;
  EXPECT_EQ(out,
            "ride.gpx: imported 2017-06-12, 6.91 miles, 1 h 00 min\n"
            "copy.gpx: skipped, already there (2017-06-12, 6.91 miles, 1 h 00 min)\n"
            "rides.csv: imported 5 rides, skipped 0 already there\n");
  EXPECT_EQ(err, "6 rides imported, 1 already there, 0 skipped (not rides), 0 refused\n");
  const std::string journal = ReadFile("Velomar.dat");
  ASSERT_EQ(journal.size(), 6 * kRideFileRecordSize);
  // A second run adds nothing and writes nothing; a row that differs in one
  // field only (the weight) is a ride of its own.
  WriteFile("more.csv", std::string(kCsvHeader) + rows + "2017-06-13,,5,0,30,,,,,,,160,\n");
  EXPECT_EQ(Import({"rides.csv", "ride.gpx"}), 0) << err;
  EXPECT_EQ(out,
            "rides.csv: imported 0 rides, skipped 5 already there\n"
            "ride.gpx: skipped, already there (2017-06-12, 6.91 miles, 1 h 00 min)\n");
  EXPECT_EQ(ReadFile("Velomar.dat"), journal);
  EXPECT_EQ(Import({"more.csv"}), 0) << err;
  EXPECT_EQ(out, "more.csv: imported 1 ride, skipped 5 already there\n");
}

TEST_F(ImportTest, ARefusedFileLeavesNothingAndTheOthersAreImported) {
  const struct {
    const char* name;
    std::string bytes;
    const char* reasonHas;
  } refused[] = {
      {"notes.txt", "just some notes\n", "not a FIT"},
      {"cut.gpx", Gpx("2017-06-12T10:00:00", 60, 10).substr(0, 300), "cut.gpx: refused"},
      {"early.gpx", Gpx("1977-12-31T10:00:00", 60, 10), "1977"},
      {"bad.csv", std::string(kCsvHeader) + "2017-06-14,New bike,5,0,30,,,,,,,,\n2017-02-30,,5,0,30,,,,,,,,\n",
       "bad.csv: refused"},
      // Rows are counted as the file has them, a blank line too.
      {"early.csv",
       std::string(kCsvHeader) + "\n2017-06-14,\"two, parts\",5,0,30,,,,,,,,\n1977-06-14,,5,0,30,,,,,,,,\n",
       "early.csv: refused: row 4: the ride's date 1977-06-14"},
  };
  WriteFile("good.gpx", Gpx("2017-06-12T10:00:00", 60, 10));
  std::vector<std::string> names = {"good.gpx"};
  for (const auto& r : refused) {
    WriteFile(r.name, r.bytes);
    names.push_back(r.name);
  }
  names.push_back("missing.fit");
  // A name that would be a command to the terminal is shown without its control bytes.
  WriteFile("evil\x1b]0;pwned\x07.gpx", "not a ride");
  names.push_back("evil\x1b]0;pwned\x07.gpx");
  EXPECT_EQ(Import(names), 65);
  for (const auto& r : refused) EXPECT_NE(err.find(r.reasonHas), std::string::npos) << err;
  EXPECT_NE(err.find("missing.fit: refused: cannot be read"), std::string::npos) << err;
  EXPECT_NE(err.find("evil?]0;pwned?.gpx: refused"), std::string::npos) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
  EXPECT_EQ(out, "good.gpx: imported 2017-06-12, 6.91 miles, 1 h 00 min\n");
  ASSERT_EQ(Rides().size(), 1u);
  // The good row of the refused CSV file added neither its ride nor its bike.
  EXPECT_EQ(ListOf(Bike).listCount, 1);
}

TEST_F(ImportTest, DryRunSaysWhatItWouldDoAndWritesNothing) {
  WriteFile("ride.gpx", Gpx("2017-06-12T10:00:00", 60, 10));
  EXPECT_EQ(Import({"ride.gpx"}, {{Bike, "Road"}}, true), 0) << err;
  EXPECT_EQ(out,
            "ride.gpx: would import 2017-06-12, 6.91 miles, 1 h 00 min\n"
            "dry run: 1 ride would be added; nothing saved\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename(), "ride.gpx") << "written: " << entry.path();
}

TEST_F(ImportTest, CsvRowsKeepTheirValuesAndTexts) {
  WriteFile("rides.csv", std::string(kCsvHeader) +
                             "2016-03-01,Road,12.345678,1,5,Home,\"Caf\xC3\xA9, \"\"Le Tour\"\"\",,Sunny,,,165,72\r\n"
                             "2016-03-02,Road,3,0,20,,,,,,,,\r\n");
  ASSERT_EQ(Import({"rides.csv"}), 0) << err;
  const auto rides = Rides();
  ASSERT_EQ(rides.size(), 2u);
  EXPECT_EQ(rides[0].miles, DoubleToReal6(12.345678));
  EXPECT_EQ(rides[0].weight, 165);
  EXPECT_EQ(rides[0].pulse, 72);
  EXPECT_EQ(ListOf(Finish).Item(rides[0].finishLoc), "Caf\x82, \"Le Tour\"");
  EXPECT_EQ(rides[0].bike, rides[1].bike);  // one new item for both rows
  EXPECT_EQ(ListOf(Bike).listCount, 2);
  EXPECT_EQ(ReadFile("Bike.VM"), "Road\r\nAdd New Option\r\n");
}

}  // namespace

}  // namespace velomar
