// velomar import of what riders bring from elsewhere: compressed files, zip
// archives and zips in zips, folders, a ride service's bulk export, another
// journal; the same lines whatever the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/units.h"
#include "exchange/ride_table.h"
#include "import_fixture.h"
#include "support/archives.h"

namespace velomar {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error here, so a missing sample shows
// up later as a failed import.
std::string Sample(const std::string& name) {
  std::ifstream in(std::string(VELOMAR_SAMPLES) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Adds sources in subfolders to the import fixture, and a listing that shows what a run left on
// disk.
class ImportSourcesTest : public ImportTest {
 protected:
  void Put(const std::string& name, const std::string& bytes) {
    // Opening a file for writing does not make its folder, so the folders come first. For a plain
    // name the parent is the test folder itself and nothing is created.
    fs::create_directories((dir / name).parent_path());
    WriteFile(name, bytes);
  }
  std::vector<std::string> FilesOf(const fs::path& folder) const {
    std::vector<std::string> names;
    // The listing holds folders as well as files, with paths relative to the given folder.
    for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(fs::relative(e.path(), folder));
    // Directory iteration has no defined order; sorting lets the result be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The three skipped files are photo.jpg, notes.txt and the readme.txt of the inner zip; the
// archive's folder entry is not counted. Names decide the order at each level, so inner.zip comes
// before z.gpx.gz although the archive holds them the other way round.
TEST_F(ImportSourcesTest, FoldersArchivesAndCompressedFilesInNameOrderOnAnyNumberOfThreads) {
  Put("in/b.gpx", Gpx("2017-06-02T10:00:00", 60, 10));
  Put("in/a.fit.gz", GzipOf(Sample("garmin-fenix-5-bike.fit")));
  Put("in/.hidden.gpx", Gpx("2017-06-03T10:00:00", 60, 10));  // hidden: passed over, not counted
  Put("in/photo.jpg", "\xFF\xD8\xFF\xE0 not a ride");
  const std::string inner = ZipOf({{"y.gpx", Gpx("2017-06-05T10:00:00", 30, 5)}, {"readme.txt", "hello"}});
  Put("in/sub/c.zip", ZipOf({{"z.gpx.gz", GzipOf(Gpx("2017-06-04T10:00:00", 60, 10))},
                             {"inner.zip", inner, true},
                             {"folder/", ""},
                             {"notes.txt", "nothing"}}));
  const std::string lines =
      "in/a.fit.gz: imported 2017-06-12, 0.29 miles, 0 h 01 min\n"
      "in/b.gpx: imported 2017-06-02, 6.91 miles, 1 h 00 min\n"
      "in/sub/c.zip/inner.zip/y.gpx: imported 2017-06-05, 3.45 miles, 0 h 30 min\n"
      "in/sub/c.zip/z.gpx.gz: imported 2017-06-04, 6.91 miles, 1 h 00 min\n";
  // With several threads the files may be finished in another order than they were named, yet the
  // lines and the summary must stay the same.
  for (const int n : {1, 2, 8}) {
    SCOPED_TRACE(n);
    // Both the ride file and the rides in memory go, or the second round would find its four rides
    // already there.
    fs::remove(dir / "Velomar.dat");
    FreeAllRides();
    threads = n;
    EXPECT_EQ(Import({"in"}), 0) << err;
    EXPECT_EQ(out, lines);
    EXPECT_EQ(err, "4 rides imported, 0 already there, 3 skipped (not rides), 0 refused\n");
    EXPECT_EQ(Rides().size(), 4u);
  }
  // Named on the command line, a file of no known format is refused, as ever.
  EXPECT_EQ(Import({"in/photo.jpg", "in/sub/c.zip"}), 65);
  EXPECT_NE(err.find("velomar: in/photo.jpg: refused: not a FIT activity"), std::string::npos) << err;
  // The journal of the last round is still in place, so the archive's two rides are already there.
  // Its two text files are skipped, and the photo named directly is the one refusal that makes the
  // exit code 65.
  EXPECT_NE(err.find("0 rides imported, 2 already there, 2 skipped (not rides), 1 refused\n"), std::string::npos)
      << err;
}

// A watch maker's takeout holds settings, courses and monitoring FIT files
// (and courses as TCX) beside the activities: inside a folder or an archive they are no rides
// (skipped, exit 0), named on the command line they are refused as ever. A
// damaged one is still a damaged file of a format Velomar reads.
TEST_F(ImportSourcesTest, AFitFileThatIsNoActivityIsPassedOverInsideAndRefusedNamed) {
  const std::string course = ReadFile(std::string(VELOMAR_FIXTURES) + "/cerknicko-jezero-course.fit");
  // Without the course's bytes the steps below would say nothing about FIT courses, so the test
  // stops here.
  ASSERT_FALSE(course.empty());
  Put("in/course.fit", course);
  Put("in/course.tcx", ReadFile(std::string(VELOMAR_FIXTURES) + "/cerknicko-jezero-course.tcx"));
  Put("in/ride.gpx", Gpx("2017-06-02T10:00:00", 60, 10));
  // These two, one of them compressed, and the two courses put directly into the folder make the
  // four skipped files.
  Put("in/takeout.zip", ZipOf({{"a/course.fit.gz", GzipOf(course)}, {"b/course.fit", course}}));
  EXPECT_EQ(Import({"in"}), 0) << err;
  EXPECT_EQ(out, "in/ride.gpx: imported 2017-06-02, 6.91 miles, 1 h 00 min\n");
  EXPECT_EQ(err, "1 ride imported, 0 already there, 4 skipped (not rides), 0 refused\n");

  // Ten bytes short, the file is damaged rather than merely not a ride, so it is refused even
  // though only its folder is named.
  Put("cut/course.fit", course.substr(0, course.size() - 10));
  EXPECT_EQ(Import({"in/course.fit", "cut"}), 65);
  EXPECT_EQ(err,
            "velomar: in/course.fit: refused: the FIT file is a course, not an activity\n"
            "velomar: cut/course.fit: refused: the FIT file is cut short: " +
                std::to_string(course.size() - 10) + " of " + std::to_string(course.size()) +
                " bytes\n"
                "0 rides imported, 0 already there, 0 skipped (not rides), 2 refused\n");
}

// Elapsed Time and Distance each appear twice, and the rows give the two distances in different
// units. The trainer row has 30 in the first and 32186.88 in the second; the expected 20.00 miles
// are 32186.88 / 1609.344, so the later column, in metres, is the one that counts. Its 0 h 40 min
// come from the 2400 s of moving time, not the 3600 s elapsed.
const std::string kStravaHeader =
    "Activity ID,Activity Date,Activity Name,Activity Type,Activity Description,Elapsed Time,Distance,"
    "Max Heart Rate,Relative Effort,Commute,Activity Private Note,Activity Gear,Filename,Athlete Weight,"
    "Bike Weight,Elapsed Time,Moving Time,Distance\n";

// A ride service's bulk export: rides with files, a run, manual entries (one
// with a description of two lines: rows are the table's records), a row
// naming a file the export lacks, routes and photos.
std::vector<ZipMember> StravaExport() {
  // The header is row 1, so activity 4 is row 5. Its description holds a line end inside quotes,
  // and activity 5 is nevertheless row 6, as the messages below expect.
  const std::string table =
      kStravaHeader +
      "1,\"Jun 12, 2017, 4:09:22 PM\",\"Lunch, "
      "short\",Ride,,61,0.46,,,false,,Canyon,activities/1.fit.gz,,,61,61,459.5\n"
      "2,\"Aug 5, 2010, 2:23:59 PM\",Lake,Ride,,7200,4.6,,,false,,\"Trek, 520\",activities/2.gpx.gz,,,7200,4260,4600\n"
      "3,\"Jun 11, 2017, 2:32:51 PM\",Jog,Run,,45,0.1,,,false,,,activities/3.fit,,,45,45,67.8\n"
      "4,\"Mar 3, 2020, 7:15:00 AM\",Trainer,Virtual Ride,\"forty,\nminutes\",3600,30,,,false,,Canyon,,,,3600,2400,"
      "32186.88\n"
      "5,\"Mar 4, 2020, 7:15:00 AM\",Track,Run,,3600,10,,,false,,,,,,3600,3500,10000\n"
      "6,\"Mar 5, 2020, 7:15:00 AM\",Lost,Ride,,3600,10,,,false,,,activities/6.fit,,,3600,3500,10000\n";
  // The route is a GPX file that would import as a ride if the archive were walked file by file.
  // It stays out because no row of the table names it.
  return {{"activities.csv", table},
          {"activities/1.fit.gz", GzipOf(Sample("garmin-fenix-5-bike.fit"))},
          {"activities/2.gpx.gz", GzipOf(Sample("cerknicko-jezero.gpx"))},
          {"activities/3.fit", Sample("garmin-edge-820-bike.fit")},
          {"routes/1.gpx", Gpx("2019-01-01T10:00:00", 60, 10)},
          {"media/1.jpg", "\xFF\xD8\xFF\xE0"},
          {"profile.csv", "Athlete ID,Email\n1,a@b\n"}};
}

// The five skipped are the two runs, the route, the photo and profile.csv. Activity 3 points to a
// bike sample but is typed as a run in the table, and the table's type decides.
TEST_F(ImportSourcesTest, AnExportIsReadThroughItsActivitiesTable) {
  Put("export.zip", ZipOf(StravaExport()));
  EXPECT_EQ(Import({"export.zip"}), 65);
  EXPECT_EQ(out,
            "export.zip/activities/1.fit.gz: imported 2017-06-12, 0.29 miles, 0 h 01 min\n"
            "export.zip/activities/2.gpx.gz: imported 2010-08-05, 2.84 miles, 1 h 11 min\n"
            "export.zip/activities/3.fit: skipped: a running activity\n"
            "export.zip/activities.csv row 5: imported 2020-03-03, 20.00 miles, 0 h 40 min\n"
            "export.zip/activities.csv row 6: skipped: a running activity\n");
  EXPECT_EQ(err,
            "velomar: export.zip/activities/6.fit: refused: activities.csv row 7 names a file that is not in the "
            "export\n"
            "3 rides imported, 0 already there, 5 skipped (not rides), 1 refused\n");
  // Each ride on its bike: an item for each gear, made once.
  EXPECT_EQ(ReadFile("Bike.VM"), "Canyon\r\nTrek, 520\r\nAdd New Option\r\n");
  const auto rides = Rides();
  // The journal is in date order, so the table's second activity, from 2010, comes first.
  ASSERT_EQ(rides.size(), 3u);
  EXPECT_EQ(ListOf(Bike).Item(rides[0].bike), "Trek, 520");  // 2010, first by date
  EXPECT_EQ(ListOf(Bike).Item(rides[1].bike), "Canyon");
  EXPECT_EQ(ListOf(Bike).Item(rides[2].bike), "Canyon");

  // The same export unpacked: the same rides, already there.
  for (const ZipMember& m : StravaExport()) Put("unpacked/" + m.name, m.bytes);
  // The missing activities/6.fit is refused again, so the exit code stays 65 even though the three
  // rides are merely already there.
  EXPECT_EQ(Import({"unpacked"}), 65);
  EXPECT_NE(out.find("unpacked/activities/1.fit.gz: skipped, already there"), std::string::npos) << out;
  EXPECT_NE(out.find("unpacked/activities.csv row 5: skipped, already there"), std::string::npos) << out;
  EXPECT_NE(err.find("0 rides imported, 3 already there, 5 skipped (not rides), 1 refused\n"), std::string::npos)
      << err;

  // Every activity with --any-sport, and --bike over the export's gear.
  fs::remove(dir / "Velomar.dat");
  // The bike list goes too; otherwise the gear items of the first run would still be in it and
  // hide whether --bike replaced them.
  fs::remove(dir / "Bike.VM");
  FreeAllRides();
  // The fixture passes this member to each later Import of the test.
  anySport = true;
  EXPECT_EQ(Import({"export.zip"}, {{Bike, "Spare"}}), 65);
  EXPECT_NE(out.find("export.zip/activities/3.fit: imported 2017-06-12, 0.28 miles"), std::string::npos) << out;
  // Activity 5 has no file, so its values come from the row: 10000 m is 6.21 miles, and 3500 s is
  // 58.3 minutes, stored as 58.
  EXPECT_NE(out.find("export.zip/activities.csv row 6: imported 2020-03-04, 6.21 miles, 0 h 58 min"), std::string::npos)
      << out;
  // Both runs now count as rides, which leaves the route, the photo and profile.csv as the three
  // skipped.
  EXPECT_NE(err.find("5 rides imported, 0 already there, 3 skipped (not rides), 1 refused\n"), std::string::npos)
      << err;
  EXPECT_EQ(ReadFile("Bike.VM"), "Spare\r\nAdd New Option\r\n");
}

// Three kinds of damage: an archive without its end, an archive whose listing is whole but one
// member's data is not, and a compressed file that stops early. In the second, a.gpx could be
// read, and still it must not be imported.
TEST_F(ImportSourcesTest, ADamagedArchiveIsRefusedWholeAndNothingIsWritten) {
  const std::string zip =
      ZipOf({{"a.gpx", Gpx("2017-06-02T10:00:00", 60, 10)}, {"b.gpx", Gpx("2017-06-03T10:00:00", 60, 10)}});
  // A zip archive is found through the directory at its end. The closing record takes 22 bytes, so
  // losing 30 removes it and part of the directory before it.
  Put("cut.zip", zip.substr(0, zip.size() - 30));
  std::string flipped = zip;
  // XOR with a value other than zero is certain to change the byte, whatever it was.
  flipped[zip.size() / 2] = static_cast<char>(flipped[zip.size() / 2] ^ 0x55);  // in b.gpx's data
  Put("flipped.zip", flipped);
  Put("cut.gpx.gz", GzipOf(Gpx("2017-06-02T10:00:00", 60, 10)).substr(0, 100));
  EXPECT_EQ(Import({"cut.zip", "flipped.zip", "cut.gpx.gz"}), 65);
  // No line for a.gpx may appear: a ride reported before the damage in b.gpx was noticed would
  // show here.
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("velomar: cut.zip: refused: damaged zip archive: "), std::string::npos) << err;
  EXPECT_NE(err.find("velomar: flipped.zip: refused: damaged zip archive: "), std::string::npos) << err;
  EXPECT_NE(err.find("(flipped.zip/b.gpx)"), std::string::npos) << err;
  EXPECT_NE(err.find("velomar: cut.gpx.gz: refused: the gzip data is cut short"), std::string::npos) << err;
  EXPECT_NE(err.find("0 rides imported, 0 already there, 0 skipped (not rides), 3 refused"), std::string::npos);
  // Not a ride of the good member, and not even the list files.
  EXPECT_EQ(FilesOf(dir), (std::vector<std::string>{"cut.gpx.gz", "cut.zip", "flipped.zip"}));
}

// A member of 1 GiB and a byte of spaces, packed into a few megabytes.
std::string ZipBomb() {
  zip_error_t error;
  zip_error_init(&error);
  // A buffer source that starts empty and grows in memory, so the archive never touches the disk
  // while it is built.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close gives up the archive's hold on the buffer. This extra reference keeps the bytes
  // readable afterwards, until zip_source_free below releases it.
  zip_source_keep(buffer);
  zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // State of the generated member. libzip gets a pointer to it and uses it as late as zip_close,
  // so it has to live in this function and not in an inner block.
  struct Spaces {
    // One byte more than 1 GiB, the smallest size the bound must refuse.
    uint64_t left = (uint64_t{1} << 30) + 1;
    bool started = false;
  } spaces;
  // Feeds libzip the member piece by piece, so the gigabyte is never held in memory. It captures
  // nothing, as libzip takes a plain function pointer, and its state comes in through the first
  // argument.
  const auto callback = [](void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) -> zip_int64_t {
    auto& s = *static_cast<Spaces*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        // The initialised record marks no field as valid. The size is thus left unknown and libzip
        // reads until a read returns 0.
        zip_stat_init(st);
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_READ: {
        const std::string_view head = "<?xml version=\"1.0\"?><gpx version=\"1.1\">";
        // Never more than is left; once nothing is left n is 0, which tells libzip that the data
        // has ended.
        size_t n = static_cast<size_t>(std::min<uint64_t>(length, s.left));
        std::memset(data, ' ', n);
        // The opening of a GPX file is laid over the first spaces, so the member is taken for a
        // ride file and not skipped as something else. It replaces bytes rather than adding them,
        // so the size stays as set. A first piece shorter than the opening would go out as spaces
        // alone.
        if (!s.started && n >= head.size()) std::memcpy(data, head.data(), head.size());
        s.started = true;
        s.left -= n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_SUPPORTS:
        // The list of supported commands has a variable length and ends with -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_FREE, -1);
      default: return -1;
    }
  };
  zip_source_t* big = zip_source_function(zip, callback, &spaces);
  const zip_int64_t index = zip_file_add(zip, "big.gpx", big, 0);
  // Deflate at level 1, the fastest, is enough: a run of equal bytes shrinks to a small fraction
  // anyway.
  zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  const std::string ride = Gpx("2017-06-02T10:00:00", 60, 10);
  // libzip does not copy the ride's bytes, and the final 0 tells it not to free them. The string
  // must therefore live until zip_close.
  zip_file_add(zip, "ride.gpx", zip_source_buffer(zip, ride.data(), ride.size(), 0), 0);
  // Only now are the members read, compressed and written, so the callback runs during this call.
  zip_close(zip);
  std::string bytes;
  zip_source_open(buffer);
  char chunk[65536];
  // Ends at 0, the end of the data, and also at a negative result, which means an error.
  for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<size_t>(n));
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

// Size is judged for each member, unlike damage, which costs the whole archive: ride.gpx from the
// same zip is still imported, and the exit code 65 comes from big.gpx alone.
TEST_F(ImportSourcesTest, AMemberBeyondTheBoundIsRefusedByName) {
  Put("bomb.zip", ZipBomb());
  EXPECT_EQ(Import({"bomb.zip"}), 65);
  EXPECT_EQ(out, "bomb.zip/ride.gpx: imported 2017-06-02, 6.91 miles, 1 h 00 min\n");
  EXPECT_NE(err.find("velomar: bomb.zip/big.gpx: refused: unpacks to more than 1 GiB"), std::string::npos) << err;
}

TEST_F(ImportSourcesTest, AnotherJournalComesInWithItsTextsWeightAndPulse) {
  // The other journal, its files named in other cases, as DOS left them.
  const auto ride = [](int day, double miles, uint8_t bike, int16_t weight, uint8_t pulse) {
    RideRecord r{};
    r.rideDate = DayNumberOfCalendarDate(2020, 1, day);
    r.miles = DoubleToReal6(miles);
    r.hours = 1;
    r.bike = bike;
    // The other folder has a list for bikes only, and in the remaining ones 1 means not defined.
    // That is why the first ride can match a CSV row that leaves these fields empty.
    r.startLoc = r.finishLoc = r.route = r.weather = r.user1 = r.user2 = 1;
    r.weight = weight;
    r.pulse = pulse;
    uint8_t bytes[kRideFileRecordSize];
    EncodeRide(r, bytes);
    // The length is given explicitly, because the record holds zero bytes that would end a C
    // string.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  };
  // Bike 2 is Gravel, 3 the entry (not defined); the last two rides are alike.
  Put("other/VELOMAR.DAT",
      ride(1, 10, 2, 160, 120) + ride(2, 12.5, 3, 0, 0) + ride(3, 7, 1, 0, 0) + ride(3, 7, 1, 0, 0) + "cut");
  // Bikes are carried over by text, not by number. Gravel is 2 there and 1 here; Road is 1 there
  // and becomes the new item 2 here. The three bytes "cut" after the last record are less than a
  // record, and the rides before them are still read.
  Put("other/bike.vm", "Road\r\nGravel\r\nAdd New Option\r\n");
  // This journal has the first ride already, Gravel as its item 1.
  WriteFile("Bike.VM", "Gravel\r\nAdd New Option\r\n");
  // Equal in each field to the other journal's first ride, weight and pulse included, which makes
  // it the one skipped below.
  WriteFile("mine.csv", std::string(kCsvHeader) + "2020-01-01,Gravel,10,1,0,,,,,,,160,120\n");
  ASSERT_EQ(Import({"mine.csv"}), 0) << err;
  ASSERT_EQ(Import({"other"}), 0) << err;
  // The two rides of 3 January are alike and both are imported. Rides repeated within one source
  // are rides of their own; only those the journal already had count as already there.
  EXPECT_EQ(out, "other: imported 3 rides, skipped 1 already there\n");
  EXPECT_EQ(ReadFile("Bike.VM"), "Gravel\r\nRoad\r\nAdd New Option\r\n");
  const auto rides = Rides();
  ASSERT_EQ(rides.size(), 4u);
  EXPECT_EQ(rides[1].miles, DoubleToReal6(12.5));
  // The entry has moved to number 3 in this list, and the ride without a bike has to point to it
  // there.
  EXPECT_EQ(ListOf(Bike).Item(rides[1].bike), kAddNewOption);  // not defined, as there
  EXPECT_EQ(ListOf(Bike).Item(rides[2].bike), "Road");
  EXPECT_EQ(rides[0].weight, 160);
  EXPECT_EQ(rides[0].pulse, 120);
  // Twice, or into itself: nothing more.
  const std::string journal = ReadFile("Velomar.dat");
  // The dot names the folder of this very journal, whose four rides are all found again. The two
  // alike match the two stored.
  EXPECT_EQ(Import({"other", "."}), 0) << err;
  EXPECT_EQ(out, "other: imported 0 rides, skipped 4 already there\n.: imported 0 rides, skipped 4 already there\n");
  EXPECT_EQ(ReadFile("Velomar.dat"), journal);
}

TEST_F(ImportSourcesTest, AnExportImportedBackGivesEveryRide) {
  // Chosen to be hard to carry through a text file: rides that differ in their places only, two
  // that are wholly alike, quotes and commas in a name, and the smallest and largest distance the
  // journal takes.
  WriteFile("rides.csv", std::string(kCsvHeader) +
                             "2024-05-02,Road,7.5,0,25,Home,Work,,,,,,\n2024-05-02,Road,7.5,0,25,Work,Home,,,,,,\n"
                             "2024-05-03,,7.5,0,25,,,,,,,,\n2024-05-03,,7.5,0,25,,,,,,,,\n"
                             "2024-05-04,\"Caf\xC3\xA9, \"\"Le\"\"\",12.345678,1,5,,,,Rain,x,y,165,72\n"
                             "2024-05-05,,0.01,0,1,,,,,,,,\n2024-05-06,,99999999,24,59,,,,,,,,\n");
  ASSERT_EQ(Import({"rides.csv"}), 0) << err;
  // Exports the journal of the current folder in the unit set at the moment of the call.
  const auto exported = [&] {
    CommandLine line;
    line.command = Command::Export;
    line.format = "csv";
    char* data = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    EXPECT_EQ(ExportCommand(line, {stream, stderr, false}), 0);
    // The buffer and its size are final only once the stream is flushed or closed, so this must
    // come before they are read.
    std::fclose(stream);
    std::string text(data, size);
    std::free(data);
    return text;
  };
  const std::string table = exported();
  fs::create_directories(dir / "copy");
  // The unnamed stream is closed at the end of the statement, so the file is complete before it is
  // imported.
  std::ofstream(dir / "copy" / "export.csv", std::ios::binary) << table;
  // The commands use the journal in the current folder; stepping into an empty one starts a new
  // journal there. Import still builds its paths from the test folder.
  fs::current_path(dir / "copy");
  // The rides of the former journal are still in memory and belong to another folder.
  FreeAllRides();
  EXPECT_EQ(Import({"copy/export.csv"}), 0) << err;
  EXPECT_EQ(out, "copy/export.csv: imported 7 rides, skipped 0 already there\n");
  EXPECT_EQ(exported(), table);
  // Exported in km, imported into another empty folder: the same stored bytes.
  const std::string journal = ReadFile("copy/Velomar.dat");
  displaySettings.unit = DistanceUnit::Km;
  const std::string inKm = exported();
  // Back to miles before the import. The distances must be read as km because their column says
  // so, not because of the unit in use.
  displaySettings.unit = DistanceUnit::Miles;
  EXPECT_EQ(inKm.substr(0, 14), "date,bike,km,h");
  fs::create_directories(dir / "km");
  std::ofstream(dir / "km" / "export.csv", std::ios::binary) << inKm;
  fs::current_path(dir / "km");
  FreeAllRides();
  EXPECT_EQ(Import({"km/export.csv"}), 0) << err;
  EXPECT_EQ(ReadFile("km/Velomar.dat"), journal);
  // The working directory belongs to the whole process, so it is set back to the test's own
  // folder.
  fs::current_path(dir);
}

// export --format json, in miles or in km, imported into an empty folder
// gives the same journal byte for byte: the ride file and every list file,
// code page texts and quotes included; imported again, every ride is there.
TEST_F(ImportSourcesTest, AJsonExportImportsBackByteForByteInMilesAndKm) {
  // The texts add what JSON must escape, quotes and a backslash, and characters that take two or
  // three bytes in UTF-8 but one in the code page. The rows are already in date order, the order
  // of an export, so a new import meets the items in the same sequence and can number them alike.
  WriteFile("rides.csv",
            std::string(kCsvHeader) +
                "2024-05-02,Road,7.5,0,25,Home,Work,,,,,,\n2024-05-02,Road,7.5,0,25,Work,Home,,,,,,\n"
                "2024-05-03,,7.5,0,25,,,,,,,,\n2024-05-03,,7.5,0,25,,,,,,,,\n"
                "2024-05-04,\"Caf\xC3\xA9 \xE2\x98\xBA, \"\"Le\"\"\",12.345678,1,5,,\"back\\slash\",,Rain,x,y,165,72\n"
                "2024-05-05,\xE2\x96\x92\xC2\xBD,0.01,0,1,,,,,,,,\n2024-05-06,,99999999,24,59,,,,,,,,\n");
  ASSERT_EQ(Import({"rides.csv"}), 0) << err;
  const std::vector<std::string> files = {"Velomar.dat", "Bike.VM",    "Starts.VM", "Finishes.VM",
                                          "Routes.VM",   "Weather.VM", "User1.VM",  "User2.VM"};
  std::vector<std::string> journal;
  // Kept in the order of files, so that journal[i] is what files[i] must hold after each import.
  for (const std::string& f : files) journal.push_back(ReadFile(f));
  for (const DistanceUnit unit : {DistanceUnit::Miles, DistanceUnit::Km}) {
    const std::string folder = unit == DistanceUnit::Km ? "km" : "miles";
    SCOPED_TRACE(folder);
    CommandLine line;
    line.command = Command::Export;
    line.format = "json";
    line.output = (dir / (folder + ".json")).string();
    displaySettings.unit = unit;
    // The output goes to a file given by an absolute path of the test folder, so stdout stays
    // unused.
    EXPECT_EQ(ExportCommand(line, {stdout, stderr, false}), 0);
    // The unit is a global setting and applies to the export alone; the import after it runs in
    // miles in both rounds.
    displaySettings.unit = DistanceUnit::Miles;
    EXPECT_NE(ReadFile(folder + ".json").find(unit == DistanceUnit::Km ? "\"km\":" : "\"miles\":"), std::string::npos);
    fs::create_directories(dir / folder);
    fs::current_path(dir / folder);
    FreeAllRides();
    EXPECT_EQ(Import({folder + ".json"}), 0) << err;
    EXPECT_EQ(out, folder + ".json: imported 7 rides, skipped 0 already there\n");
    // Comparing whole files also catches a changed order or number of items, which a comparison of
    // rides by their texts would miss.
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadFile(folder + "/" + files[i]), journal[i]) << files[i];
    EXPECT_EQ(Import({folder + ".json"}), 0) << err;
    EXPECT_EQ(out, folder + ".json: imported 0 rides, skipped 7 already there\n");
    fs::current_path(dir);
  }
}

// An export of no ride is an empty array: named, a table of no ride; inside
// a folder, as likely another tool's empty list, passed over.
TEST_F(ImportSourcesTest, AnEmptyJsonArrayIsATableOnlyWhenNamed) {
  Put("in/none.json", "[]\n");
  // Valid JSON of the same outer shape, an array of objects, but with none of a ride's fields.
  // Inside a folder it is passed over like the empty array.
  Put("in/other.json", "[{\"activityId\": 1}]");
  EXPECT_EQ(Import({"in/none.json"}), 0) << err;
  EXPECT_EQ(out, "in/none.json: imported 0 rides, skipped 0 already there\n");
  EXPECT_EQ(Import({"in"}), 0) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "0 rides imported, 0 already there, 2 skipped (not rides), 0 refused\n");
  // With no ride to add, neither run may create the ride file.
  EXPECT_FALSE(fs::exists(dir / "Velomar.dat"));
}

TEST_F(ImportSourcesTest, KmColumnsAndLinesInTheChosenUnit) {
  WriteFile("km.csv",
            "date,bike,km,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\n"
            "2020-03-25,,40,1,0,,,,,,,,\n");
  WriteFile("ride.gpx", Gpx("2017-06-12T10:00:00", 60, 10));
  displaySettings.unit = DistanceUnit::Km;
  const int code = Import({"km.csv", "ride.gpx"});
  // The unit is set back before the first check, since a failing ASSERT leaves the test at once
  // and would hand km on to the tests after it.
  displaySettings.unit = DistanceUnit::Miles;
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(out,
            "km.csv: imported 1 ride, skipped 0 already there\n"
            "ride.gpx: imported 2017-06-12, 11.12 km, 1 h 00 min\n");
  const auto rides = Rides();
  ASSERT_EQ(rides.size(), 2u);
  // The ride of 2020 was imported first but stands second, behind the one of 2017.
  EXPECT_EQ(rides[1].miles, DoubleToReal6(MilesFromKm(40)));
}

TEST_F(ImportSourcesTest, MessagesNameTheOptionAsTypedAndStayOnOneLine) {
  try {
    // No x.gpx exists. The option is judged before the files are, so the run ends in a UsageError
    // and not in a refused file.
    Import({"x.gpx"}, {{Bike, "Snow \xE2\x9D\x84\nline"}});
    ADD_FAILURE() << "imported";
  } catch (const UsageError& e) {
    // The line end in the option is shown as a question mark, while the snowflake, which cannot be
    // stored but does no harm in a message, is shown as typed.
    EXPECT_EQ(e.reason, "--bike: \"Snow \xE2\x9D\x84?line\" has a character the journal cannot store");
  }
  // The first 200 bytes end before the track is complete, so this is a damaged GPX file. Its name
  // carries an escape byte that must not reach the message.
  Put("in/bad\x1b[2J.gpx", Gpx("2017-06-12T10:00:00", 60, 10).substr(0, 200));
  WriteFile("bad.csv", std::string(kCsvHeader) + "2020-01-01,\"two\nlines\",1,1,0,,,,,,,,\n");
  EXPECT_EQ(Import({"in", "bad.csv"}), 65);
  EXPECT_NE(err.find("velomar: in/bad?[2J.gpx: refused: damaged GPX file"), std::string::npos) << err;
  EXPECT_NE(err.find("velomar: bad.csv: refused: row 2: bike \"two\\x0Alines\" is not UTF-8"), std::string::npos)
      << err;
  // Two refusals and the summary. A line end let through from a name or a value would make it
  // more.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
}

}  // namespace

}  // namespace velomar

namespace velomar {

namespace {

// A table long enough to be read in pieces on several threads, quoted
// fields with commas and doubled quotes everywhere.
std::string LongTable(int rows) {
  std::string table = kCsvHeader;
  char row[200];
  for (int i = 0; i < rows; ++i) {
    // Each row is a valid ride by construction: days run from 1 to 28, which all months have,
    // miles start at 1.00 and minutes run from 1 to 59, so no row lacks a riding time. For 40000
    // rows the years run from 1980 to 1989. Row 0 starts 1980-01-01 with 1.00 miles and 0 h 01
    // min.
    std::snprintf(row, sizeof row, "%04d-%02d-%02d,%s,%d.%02d,%d,%d,%s,,,,,,%s,\r\n", 1980 + i / 4000 % 90,
                  1 + i / 300 % 12, 1 + i % 28, i % 3 == 0 ? "\"Road, \"\"fast\"\"\"" : "Gravel", 1 + i % 90, i % 100,
                  i % 3, 1 + i % 59, i % 5 == 0 ? "\"Home, back \"\"door\"\"\"" : "", i % 7 == 0 ? "160" : "");
    table += row;
  }
  return table;
}

TEST_F(ImportTest, ALongTableReadInPiecesIsStoredAsInOneGo) {
  const int rows = 40000;  // some 1.8 MB: several pieces
  WriteFile("long.csv", LongTable(rows));
  // The run on one thread gives the bytes that the run on eight must reproduce.
  threads = 1;
  ASSERT_EQ(Import({"long.csv"}), 0) << err;
  const std::string one = ReadFile("Velomar.dat"), bikes = ReadFile("Bike.VM"), starts = ReadFile("Starts.VM");
  ASSERT_EQ(one.size(), rows * kRideFileRecordSize);
  std::filesystem::remove(dir / "Velomar.dat");
  // The lists go as well, so that the second run has to create and number the items itself. Items
  // numbered in the order the pieces finish would change these files.
  std::filesystem::remove(dir / "Bike.VM");
  std::filesystem::remove(dir / "Starts.VM");
  FreeAllRides();
  threads = 8;
  ASSERT_EQ(Import({"long.csv"}), 0) << err;
  EXPECT_EQ(out, "long.csv: imported 40000 rides, skipped 0 already there\n");
  // The rides within one day have to keep the table's order too, or the bytes would differ.
  EXPECT_EQ(ReadFile("Velomar.dat"), one);
  EXPECT_EQ(ReadFile("Bike.VM"), bikes);
  EXPECT_EQ(ReadFile("Starts.VM"), starts);
  // Again: every row already there.
  EXPECT_EQ(Import({"long.csv"}), 0) << err;
  EXPECT_EQ(out, "long.csv: imported 0 rides, skipped 40000 already there\n");
}

TEST_F(ImportTest, ALongTableNamesItsFirstBadRowWhateverThePieces) {
  std::string table = LongTable(40000);
  // Row numbers count records from the header's 1 (a quoted line end is no row).
  const struct {
    const char* row;
    const char* reason;
  } bad[] = {
      {"2020-02-30,,1,1,0,,,,,,,,\r\n", "row 30002: date \"2020-02-30\" is not a day of the calendar"},
      {"2020-02-03,Caf\xE9,1,1,0,,,,,,,,\r\n", "row 30002: bike \"Caf\\xE9\" is not UTF-8"},
      {"2020-02-03,,1,0,0,,,,,,,,\r\n", "row 30002: no riding time"},
      {"2020-02-03,a\"b,1,1,0,,,,,,,,\r\n", "row 30002: a quote inside unquoted field 2"},
      // A quoted line end is no end of a row, nor of a piece.
      {"2020-02-03,\"two\r\n2020-02-03,,1,1,0,,,,,,,,\r\nlines\",1,1,0,,,,,,,,\r\n",
       "row 30002: bike \"two\\x0D\\x0A2020-02-03,,1,1,0,,,,,,,,\\x0D\\x0Alines\" is not UTF-8"},
  };
  // Where the 30,001st record (the header and 30,000 rows) ends, quotes minded.
  size_t at = 0;
  bool quoted = false;
  for (int records = 0; records < 30001; ++at) {
    // A doubled quote inside a field flips the state twice and so leaves it as it was.
    if (table[at] == '"') quoted = !quoted;
    // The loop steps past the line end before it stops, so at is the first byte of the next record
    // and a row inserted there is row 30002.
    if (table[at] == '\n' && !quoted) ++records;
  }
  for (const int n : {1, 8}) {
    for (const auto& b : bad) {
      SCOPED_TRACE(std::to_string(n) + " " + b.reason);
      // A second bad row closes the table, as row 40003. With several threads it may be found
      // before the earlier one, and still row 30002 must be the one named.
      WriteFile("bad.csv", table.substr(0, at) + b.row + table.substr(at) + "2020-02-30,,1,1,0,,,,,,,,\r\n");
      threads = n;
      EXPECT_EQ(Import({"bad.csv"}), 65);
      // Position 0 asks for this refusal to open the error output, with nothing printed before it.
      EXPECT_EQ(err.find("velomar: bad.csv: refused: " + std::string(b.reason)), 0u) << err;
      // The 30000 good rows ahead of the bad one may not be stored either.
      EXPECT_FALSE(std::filesystem::exists(dir / "Velomar.dat"));
    }
  }
}

}  // namespace

}  // namespace velomar
