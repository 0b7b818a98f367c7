/*
 * Checks how activity files are told apart and turned into one ride's start, distance and riding
 * time. Committed files and strings put together by small builders go through DetectFormat and
 * then, with the expected format, through ReadActivity, whose result or ExchangeError is compared
 * with a table row. The GPX builders nest as Pt or Untimed in Seg, Trk and Gpx, the TCX ones as Tp
 * in Track, Lap and Tcx. The tests share constants and builders but no changing state, so their
 * order does not matter.
 */
#include "exchange/activity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exchange_files.h"

namespace velomar {

namespace {

// Real device files. The expected values come from the samples' own decoded
// records (first timestamp, last cumulative distance) and, for the GPX track,
// from an independent geodesic sum over its timed points per segment.
struct DeviceCase {
  const char* file;
  ExchangeFormat format;
  double startUtc;
  double metres;
  double metresTolerance;
  bool distanceFromDevice;
  double seconds;
  bool timeFromDevice;
};

// The last two rows differ by 4580.14 - 4576.9075 = 3.2325 m for one track, because a TCX file's
// lap distances are preferred to the length of its points, and both flags turn true with the lap
// totals. In the GPX rows the 7190 - 4239 = 2951 s between segments are left out of the riding
// time.
constexpr DeviceCase kDeviceFiles[] = {
    // 2017-06-12 16:09:22 UTC, 459.52 m; the session's timer time within the 61 s of records
    {"samples/garmin-fenix-5-bike.fit", ExchangeFormat::Fit, 1497283762, 459.52, 0.005, true, 60.363, true},
    // 2017-06-12 16:10:15 UTC, 457.12 m; timer time within the 65 s of records
    {"samples/garmin-edge-820-bike.fit", ExchangeFormat::Fit, 1497283815, 457.12, 0.005, true, 64.524, true},
    // 2010-08-05 14:23:59 UTC, eight tracks (one empty); 4239 s in the segments out of 7190 s overall
    {"samples/cerknicko-jezero.gpx", ExchangeFormat::Gpx, 1281018239, 4576.9075, 0.001, false, 4239, false},
    // The same track written by gpsbabel 1.8.0 as GPX 1.1, as TCX activities
    // (one lap per track, lap totals rounded to centimetres and seconds) and as FIT.
    {"fixtures/cerknicko-jezero-1.1.gpx", ExchangeFormat::Gpx, 1281018239, 4576.9075, 0.001, false, 4239, false},
    {"fixtures/cerknicko-jezero.tcx", ExchangeFormat::Tcx, 1281018239, 4580.14, 1e-6, true, 4239, true},
};

TEST(ReadActivity, RealDeviceFiles) {
  for (const DeviceCase& c : kDeviceFiles) {
    SCOPED_TRACE(c.file);
    const std::string bytes = ExchangeFile(c.file);
    ASSERT_EQ(DetectFormat(bytes), c.format);
    const Activity a = ReadActivity(bytes, c.format);
    EXPECT_DOUBLE_EQ(a.startUtc, c.startUtc);
    EXPECT_NEAR(a.distanceMetres, c.metres, c.metresTolerance);
    EXPECT_EQ(a.distanceFromDevice, c.distanceFromDevice);
    EXPECT_EQ(a.timeFromDevice, c.timeFromDevice);
    EXPECT_DOUBLE_EQ(a.ridingSeconds, c.seconds);
    EXPECT_GT(a.ridingSeconds, 0);
  }
}

// Points on the equator 0.001 degrees of longitude apart are 111.3195 m apart
// on the WGS84 ellipsoid (a x 0.001 x pi / 180), which gives the synthetic
// tracks below lengths known without a geodesic of our own.
constexpr double kStep = 6378137.0 * 0.001 * 3.14159265358979323846 / 180;
// 2020-01-01 00:00:00 UTC
constexpr double kNewYear2020 = 1577836800;

// The third character of the version picks the namespace, so the attribute and the namespace agree
// for 1.0 and 1.1. The body goes in unescaped and may hold any raw elements.
std::string Gpx(const char* version, const std::string& body) {
  const std::string ns = std::string("http://www.topografix.com/GPX/") + (version[2] == '0' ? "1/0" : "1/1");
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"" + std::string(version) +
         "\" creator=\"test\" xmlns=\"" + ns + "\">\n" + body + "</gpx>\n";
}
// A track point at lon = step x 0.001 degrees, seconds after new year 2020.
std::string Pt(int step, int seconds) {
  char text[160];
  // 110 seconds become 00:01:50 and step 10 becomes lon 0.010. The date is fixed, so seconds must
  // stay below 86400 to give a real time of day.
  std::snprintf(text, sizeof text, "<trkpt lat=\"0\" lon=\"%.3f\"><time>2020-01-01T%02d:%02d:%02dZ</time></trkpt>\n",
                step * 0.001, seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}
// Without a time element the point must count neither for the start nor for the length or the
// duration.
std::string Untimed(int step) {
  return "<trkpt lat=\"0\" lon=\"" + std::to_string(step * 0.001) + "\"><ele>3</ele></trkpt>\n";
}
// Points are joined within a segment but not across segments, so each Seg in a case adds a span of
// its own. Empty points give a segment that adds nothing.
std::string Seg(const std::string& points) { return "<trkseg>\n" + points + "</trkseg>\n"; }
std::string Trk(const std::string& segments) { return "<trk><name>t</name>\n" + segments + "</trk>\n"; }

struct TrackCase {
  const char* what;
  std::string bytes;
  double startUtc;
  double metres;
  double seconds;
};

// Each segment adds its length and its own span of time: steps 0 to 2 in 20 s and steps 10 to 11
// in 10 s make 3 kStep and 30 s. Length follows the order in the file: the points timed 50, 40 and
// 45 lie at steps 0, 1 and 2 and make 2 steps, where sorting by time would make 3. Their span is
// the latest less the earliest, 50 - 40 = 10 s.
TEST(ReadActivity, GpxTracks) {
  const TrackCase cases[] = {
      {"one segment, GPX 1.1", Gpx("1.1", Trk(Seg(Pt(0, 0) + Pt(1, 10) + Pt(2, 20)))), kNewYear2020, 2 * kStep, 20},
      {"one segment, GPX 1.0", Gpx("1.0", Trk(Seg(Pt(0, 0) + Pt(1, 10) + Pt(2, 20)))), kNewYear2020, 2 * kStep, 20},
      // A pause between segments: neither the 80 s nor the 8 steps between them count.
      {"two segments", Gpx("1.1", Trk(Seg(Pt(0, 0) + Pt(1, 10) + Pt(2, 20)) + Seg(Pt(10, 100) + Pt(11, 110)))),
       kNewYear2020, 3 * kStep, 30},
      {"two tracks", Gpx("1.0", Trk(Seg(Pt(0, 0) + Pt(1, 10))) + Trk(Seg(Pt(5, 60) + Pt(7, 90)))), kNewYear2020,
       3 * kStep, 40},
      // Points without a time are a planned route: not part of the ride, even between timed ones.
      {"untimed points", Gpx("1.1", Trk(Seg(Untimed(50) + Pt(0, 5) + Untimed(90) + Pt(1, 15) + Untimed(3)))),
       kNewYear2020 + 5, kStep, 10},
      {"an empty time is no time",
       Gpx("1.1",
           Trk(Seg("<trkpt lat=\"0\" lon=\"5\"><time> </time></trkpt><trkpt lat=\"0\" lon=\"6\"><time/></trkpt>" +
                   Pt(0, 1) + Pt(1, 2)))),
       kNewYear2020 + 1, kStep, 1},
      {"an untimed track beside a timed one", Gpx("1.1", Trk(Seg(Untimed(0) + Untimed(9))) + Trk(Seg(Pt(0, 7)))),
       kNewYear2020 + 7, 0, 0},
      {"empty segments and tracks", Gpx("1.1", Trk("") + Trk(Seg("")) + Trk(Seg(Pt(1, 3) + Pt(2, 4))) + Trk(Seg(""))),
       kNewYear2020 + 3, kStep, 1},
      {"a point out of time order", Gpx("1.1", Trk(Seg(Pt(0, 50) + Pt(1, 40) + Pt(2, 45)))), kNewYear2020 + 40,
       2 * kStep, 10},
      {"the earliest point starts the ride",
       Gpx("1.1", Trk(Seg(Pt(3, 50) + Pt(4, 60))) + Trk(Seg(Pt(0, 20) + Pt(1, 30)))), kNewYear2020 + 20, 2 * kStep, 20},
      {"sub-seconds and a zone offset",
       Gpx("1.1",
           "<trk><trkseg><trkpt lat=\"0\" lon=\"0\"><time>2020-01-01T01:00:00.25+01:00</time></trkpt>"
           "<trkpt lat=\"0\" lon=\"0.001\"><time> 2020-01-01T00:00:02.75Z </time></trkpt>"
           "<trkpt lat=\"0\" lon=\"0.002\"><time>2020-01-01T00:00:03</time></trkpt></trkseg></trk>"),
       kNewYear2020 + 0.25, 2 * kStep, 2.75},
      {"a namespace prefix",
       "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\"><g:trk><g:trkseg>"
       "<g:trkpt lat=\"0\" lon=\"0\"><g:time>2020-01-01T00:00:00Z</g:time></g:trkpt>"
       "<g:trkpt lat=\"0\" lon=\"0.001\"><g:time>2020-01-01T00:00:09Z</g:time></g:trkpt></g:trkseg></g:trk></g:gpx>",
       kNewYear2020, kStep, 9},
  };
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DetectFormat(c.bytes), ExchangeFormat::Gpx);
    const Activity a = ReadActivity(c.bytes, ExchangeFormat::Gpx);
    EXPECT_DOUBLE_EQ(a.startUtc, c.startUtc);
    // The micrometre bound holds the reader to the WGS84 ellipsoid: a sphere of 6371 km radius
    // would make a step about 111.195 m, some 12 cm short.
    EXPECT_NEAR(a.distanceMetres, c.metres, 1e-6);
    // Quarters of a second are exact in a double. In the zone offset case 01:00:00.25+01:00 is
    // 00:00:00.25 UTC and the last time, without a zone, counts as UTC, so 3 - 0.25 = 2.75 s.
    EXPECT_DOUBLE_EQ(a.ridingSeconds, c.seconds);
    EXPECT_FALSE(a.distanceFromDevice);
    EXPECT_FALSE(a.timeFromDevice);
  }
}

// Opens one Activity and closes it after the laps. The text in laps may close that one and open
// another, which is how the case of two activities is made.
std::string Tcx(const std::string& laps) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase "
         "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n<Activities><Activity "
         "Sport=\"Biking\">"
         "<Id>2020-01-01T00:00:00Z</Id>\n" +
         laps + "</Activity></Activities></TrainingCenterDatabase>\n";
}
// StartTime is midnight whatever the points say. A case that expects a start 10 s past midnight
// therefore shows that the start is taken from the track points and not from this attribute.
std::string Lap(const std::string& totals, const std::string& tracks) {
  return "<Lap StartTime=\"2020-01-01T00:00:00Z\">" + totals + "<Intensity>Active</Intensity>" + tracks + "</Lap>\n";
}
std::string Tp(int step, int seconds) {
  char text[240];
  std::snprintf(text, sizeof text,
                "<Trackpoint><Time>2020-01-01T%02d:%02d:%02dZ</Time><Position><LatitudeDegrees>0</LatitudeDegrees>"
                "<LongitudeDegrees>%.3f</LongitudeDegrees></Position></Trackpoint>\n",
                seconds / 3600, seconds / 60 % 60, seconds % 60, step * 0.001);
  return text;
}
std::string Track(const std::string& points) { return "<Track>" + points + "</Track>"; }

// Distance and time are settled apart from each other, and a distance sum counts only if no lap
// lacks its part. In the second case one does, so the length comes from the points, 1 + 3 = 4
// steps, while the time is still the laps' 600 + 300 = 900 s. Without totals the tracks' spans add
// up, 4 + 6 + 0 = 10 s, the lone point of the last track adding none.
TEST(ReadActivity, TcxLaps) {
  struct Case {
    const char* what;
    std::string bytes;
    double startUtc, metres, seconds;
    bool distanceFromDevice, timeFromDevice;
  };
  // The sums expected below are 1000.5 + 2000.25 = 3000.75 m and 600 + 1200.5 = 1800.5 s, with
  // fractions that a double holds exactly.
  const std::string meters1 = "<TotalTimeSeconds>600</TotalTimeSeconds><DistanceMeters>1000.5</DistanceMeters>";
  const std::string meters2 = "<TotalTimeSeconds>1200.5</TotalTimeSeconds><DistanceMeters>2000.25</DistanceMeters>";
  const std::string timeOnly = "<TotalTimeSeconds>300</TotalTimeSeconds>";
  const Case cases[] = {
      {"several laps: the laps' sums", Tcx(Lap(meters1, Track(Tp(0, 10) + Tp(1, 20))) + Lap(meters2, Track(Tp(2, 30)))),
       kNewYear2020 + 10, 3000.75, 1800.5, true, true},
      // A lap without a distance: the track's own length, not a part sum.
      {"a lap without a distance",
       Tcx(Lap(meters1, Track(Tp(0, 10) + Tp(1, 20))) + Lap(timeOnly, Track(Tp(5, 90) + Tp(8, 99)))), kNewYear2020 + 10,
       4 * kStep, 900, false, true},
      {"no lap totals: the track's spans",
       Tcx(Lap("", Track(Tp(0, 0) + Tp(1, 4)) + Track(Tp(4, 50) + Tp(5, 56))) + Lap("", Track(Tp(9, 70)))),
       kNewYear2020, 2 * kStep, 10, false, false},
      {"points without a position count for the time",
       Tcx(Lap("", Track("<Trackpoint><Time>2020-01-01T00:00:01Z</Time></Trackpoint>" + Tp(0, 5) + Tp(1, 9)))),
       kNewYear2020 + 1, kStep, 8, false, false},
      {"two activities make one ride",
       Tcx(Lap(meters1, Track(Tp(0, 10))) + "</Activity><Activity Sport=\"Biking\"><Id>x</Id>" +
           Lap(meters2, Track(Tp(0, 5)))),
       kNewYear2020 + 5, 3000.75, 1800.5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(DetectFormat(c.bytes), ExchangeFormat::Tcx);
    const Activity a = ReadActivity(c.bytes, ExchangeFormat::Tcx);
    EXPECT_DOUBLE_EQ(a.startUtc, c.startUtc);
    EXPECT_NEAR(a.distanceMetres, c.metres, 1e-6);
    EXPECT_DOUBLE_EQ(a.ridingSeconds, c.seconds);
    EXPECT_EQ(a.distanceFromDevice, c.distanceFromDevice);
    EXPECT_EQ(a.timeFromDevice, c.timeFromDevice);
  }
}

struct RefusalCase {
  const char* what;
  std::string bytes;
  // Both the answer DetectFormat must give and the format passed to ReadActivity, so even Csv and
  // Unknown are handed to the reader and have to be turned down there.
  ExchangeFormat format;
  const char* reason;  // the start of the one-line reason
};

// Damage is told apart from a well-formed file that holds no ride: untimed tracks and routes are
// refused for want of a timed track point, a cut file as damaged. A bad value is quoted in the
// reason with its line break escaped, which keeps the reason on one line.
TEST(ReadActivity, RefusesWithOneLineReason) {
  const std::string gpx = ExchangeFile("samples/cerknicko-jezero.gpx");
  const std::string tcx = ExchangeFile("fixtures/cerknicko-jezero.tcx");
  const RefusalCase cases[] = {
      {"an empty GPX", Gpx("1.1", ""), ExchangeFormat::Gpx, "no track point with a time"},
      {"a GPX of untimed tracks", Gpx("1.0", Trk(Seg(Untimed(0) + Untimed(1)))), ExchangeFormat::Gpx,
       "no track point with a time"},
      {"a GPX route with times",
       Gpx("1.1", "<rte><rtept lat=\"0\" lon=\"0\"><time>2020-01-01T00:00:00Z</time></rtept></rte>"),
       ExchangeFormat::Gpx, "no track point with a time"},
      {"a GPX cut in the middle", gpx.substr(0, gpx.size() / 2), ExchangeFormat::Gpx, "damaged GPX file: "},
      {"a GPX cut before its end tag", gpx.substr(0, gpx.rfind("</gpx>")), ExchangeFormat::Gpx, "damaged GPX file: "},
      {"a bad time", Gpx("1.1", Trk(Seg("<trkpt lat=\"0\" lon=\"0\"><time>2020-02-30T00:00:00Z</time></trkpt>"))),
       ExchangeFormat::Gpx, "damaged GPX file: bad time \"2020-02-30T00:00:00Z\""},
      {"a time on two lines", Gpx("1.1", Trk(Seg("<trkpt lat=\"0\" lon=\"0\"><time>2020-01-01\nT1</time></trkpt>"))),
       ExchangeFormat::Gpx, "damaged GPX file: bad time \"2020-01-01\\x0AT1\""},
      {"a timed point without lat", Gpx("1.1", Trk(Seg("<trkpt lon=\"0\"><time>2020-01-01T00:00:00Z</time></trkpt>"))),
       ExchangeFormat::Gpx, "damaged GPX file: bad latitude"},
      {"a longitude off the globe",
       Gpx("1.1", Trk(Seg("<trkpt lat=\"1\" lon=\"181\"><time>2020-01-01T00:00:00Z</time></trkpt>"))),
       ExchangeFormat::Gpx, "damaged GPX file: bad longitude \"181\""},
      {"a TCX cut in the middle", tcx.substr(0, tcx.size() / 3), ExchangeFormat::Tcx, "damaged TCX file: "},
      {"a TCX course", ExchangeFile("fixtures/cerknicko-jezero-course.tcx"), ExchangeFormat::Tcx,
       "the TCX file is a course, not an activity"},
      {"a TCX activity without points", Tcx(Lap("<TotalTimeSeconds>5</TotalTimeSeconds>", "")), ExchangeFormat::Tcx,
       "no track point with a time"},
      {"a negative lap distance", Tcx(Lap("<DistanceMeters>-4</DistanceMeters>", Track(Tp(0, 0)))), ExchangeFormat::Tcx,
       "damaged TCX file: bad DistanceMeters \"-4\""},
      {"a FIT course", ExchangeFile("fixtures/cerknicko-jezero-course.fit"), ExchangeFormat::Fit,
       "the FIT file is a course, not an activity"},
      {"a ride table",
       std::string("date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse\n"),
       ExchangeFormat::Csv, "a ride table holds rides"},
      {"something else", "hello", ExchangeFormat::Unknown, "not a FIT, GPX or TCX activity, nor a ride table"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectFormat(c.bytes), c.format);
    try {
      ReadActivity(c.bytes, c.format);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the other rows still run.
      ADD_FAILURE() << "read";
    } catch (const ExchangeError& e) {
      const std::string reason = e.what();
      // With start position 0, rfind can match only at the very beginning, so this tests for a
      // prefix and leaves open what the reader adds after it.
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
      EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    }
  }
}

// Detection does not need a whole file: a 14-byte FIT header or a GPX cut inside an element still
// gets its format. A CSV header must match in names, number and order, though quotes around names,
// a byte order mark and either line end are accepted. Signature words standing in plain text do
// not count.
TEST(DetectFormat, ByContentAlone) {
  const std::string header = "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse";
  const struct {
    const char* what;
    std::string bytes;
    ExchangeFormat format;
  } cases[] = {
      {"FIT", ExchangeFile("samples/garmin-edge-820-bike.fit"), ExchangeFormat::Fit},
      {"FIT header only", ExchangeFile("samples/garmin-edge-820-bike.fit").substr(0, 14), ExchangeFormat::Fit},
      {"GPX 1.0", ExchangeFile("samples/cerknicko-jezero.gpx"), ExchangeFormat::Gpx},
      {"GPX 1.1", ExchangeFile("fixtures/cerknicko-jezero-1.1.gpx"), ExchangeFormat::Gpx},
      {"TCX", ExchangeFile("fixtures/cerknicko-jezero.tcx"), ExchangeFormat::Tcx},
      {"GPX after a byte order mark, comment and doctype",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- made by hand --><!DOCTYPE gpx><gpx version=\"1.1\"/>",
       ExchangeFormat::Gpx},
      {"GPX cut inside its first element", "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><na",
       ExchangeFormat::Gpx},
      {"CSV, LF", header + "\n2020-01-01,,1,0,5,,,,,,,,\n", ExchangeFormat::Csv},
      {"CSV, CRLF", header + "\r\n", ExchangeFormat::Csv},
      {"CSV, header only", header, ExchangeFormat::Csv},
      {"CSV with a byte order mark", "\xEF\xBB\xBF" + header + "\n", ExchangeFormat::Csv},
      {"CSV with every field quoted",
       "\"date\",\"bike\",miles,hours,minutes,start,finish,route,weather,user1,user2,"
       "weight,\"pulse\"\n\"2020-01-01\"",
       ExchangeFormat::Csv},
      {"CSV, an unclosed quote", "\"date" + header.substr(4) + "\n", ExchangeFormat::Unknown},
      {"CSV with another column", header + ",notes\n", ExchangeFormat::Unknown},
      {"CSV in another order", "bike,date" + header.substr(9) + "\n", ExchangeFormat::Unknown},
      {"the decoded records", ExchangeFile("samples/garmin-fenix-5-bike-records.csv"), ExchangeFormat::Unknown},
      {"KML", "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"></kml>", ExchangeFormat::Unknown},
      {"a gpx word in text", "gpx TrainingCenterDatabase .FIT", ExchangeFormat::Unknown},
      {"empty", "", ExchangeFormat::Unknown},
      {"a FIT signature too early", std::string("\x0C\x10\x00\x00\x00\x00\x00\x00.FI", 11), ExchangeFormat::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectFormat(c.bytes), c.format) << c.what;
}

// However a file is cut, the reader refuses it; it never reads a part as a ride.
TEST(ReadActivity, EveryCutOfARealFileIsRefused) {
  for (const char* file : {"samples/garmin-fenix-5-bike.fit", "samples/garmin-edge-820-bike.fit",
                           "samples/cerknicko-jezero.gpx", "fixtures/cerknicko-jezero.tcx"}) {
    SCOPED_TRACE(file);
    const std::string bytes = ExchangeFile(file);
    // Taken from the whole file, because a cut of a few bytes has too little left to be
    // recognised, and each cut is to be refused as the format it came from.
    const ExchangeFormat format = DetectFormat(bytes);
    // XML may end in blanks after its root's end tag: cut before that.
    const size_t end = format == ExchangeFormat::Fit ? bytes.size() : bytes.rfind('>');
    // Steps are 1 byte up to cut 15 and then grow with the cut: 2 bytes at 16, 101 at 1600. The
    // start of a file is tried byte by byte, while a megabyte needs only about 200 cuts.
    for (size_t cut = 1; cut < end; cut += 1 + cut / 16) {
      EXPECT_THROW(ReadActivity(std::string_view(bytes).substr(0, cut), format), ExchangeError) << cut;
    }
  }
}

}  // namespace

}  // namespace velomar
