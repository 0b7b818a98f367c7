// Draws each chart of a small ride journal and writes it as a PNG file in the
// PC's palette, so a change in the drawing can be seen, not just counted.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/grid.h"
#include "base/units.h"
#include "platform/chart_display.h"
#include "platform/graphics.h"
#include "reports/graph_reports.h"
#include "reports/report_fixture.h"

namespace velomar {

namespace {

// Writes one byte per pixel as an index into the 16-colour palette, so pixels must hold values
// from 0 to 15. Returns false if the file cannot be opened, libpng fails or closing fails.
bool WritePng(const std::filesystem::path& path, const uint8_t* pixels, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  bool ok = false;
  // libpng reports an error by jumping back here with a non-zero value, which skips the block and
  // goes on to the cleanup.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {kPcPalette[i].r, kPcPalette[i].g, kPcPalette[i].b};
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + GridSize(width, y)));
    png_write_end(png, nullptr);
    // Set after the last write call, so no jump can come once the flag has changed; a local
    // changed between setjmp and the jump would have no dependable value.
    ok = true;
  }
  // Also runs after a failure, when either pointer may still be null.
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even when ok is false; its result counts
  // because buffered data may fail to reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

class ChartPictures : public ReportTest {};

TEST_F(ChartPictures, WritesEveryChart) {
  // Three weeks of rides with a gap in the riding times and weights.
  const double miles[] = {12.5, 20, 8.25, 31, 15, 0.5, 42, 18, 22.75, 27, 9, 35, 16, 24};
  for (int i = 0; i < 14; ++i) {
    RideValues values;
    values.miles = miles[i];
    // Whole hours at 14 mph, cut down: 42 miles give 3. The first ride gets 0 hours and 0 minutes,
    // which is the gap in the times; the fourth has weight 0.
    values.hours = static_cast<int>(miles[i] / 14);
    values.minutes = (i * 17) % 60;
    values.weight = static_cast<int16_t>(i == 3 ? 0 : 182 - i);
    values.pulse = static_cast<uint8_t>(58 + (i * 7) % 15);
    AddRides(1, values);
  }
  for (RideRecord* ride : rides) ride->reportMark = 1;
  reportFrom = firstRide;
  reportTo = lastRide;

  FailGraphicsRegistration(false, false);
  ASSERT_TRUE(RegisterGraphicsDriver());
  ASSERT_TRUE(RegisterStrokedFont());
  ASSERT_EQ(InitGraph(), grOk);
  const std::filesystem::path chartsDir = VELOMAR_CHARTS_DIR;
  std::filesystem::create_directories(chartsDir);
  // Saves whatever is on the graph screen at the call, so it must follow a drawing and come before
  // CloseGraph. The size check catches an empty or cut-off file, not a wrong picture.
  auto write = [&](const std::string& name) {
    const std::filesystem::path path = chartsDir / name;
    EXPECT_TRUE(WritePng(path, GraphPixels(), GraphWidth(), GraphHeight())) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
  };
  for (int chart = 1; chart <= 5; ++chart) {
    const std::string n = std::to_string(chart);
    // Charts 1 to 3 are also drawn accumulated; 4 and 5 exist here per ride only.
    if (chart <= 3) {
      DrawAccumulatedChart(chart);
      write("chart" + n + "-accumulated.png");
    }
    DrawPerRideChart(chart);
    write("chart" + n + ".png");
  }
  DrawNoMatches();
  write("no-matches.png");
  // The distance and speed charts in kilometres, dated day first.
  displaySettings = {DistanceUnit::Km, DateOrder::Dmy};
  // The step of 2 takes charts 1 and 3. The -km names keep the earlier pictures from being
  // overwritten.
  for (int chart = 1; chart <= 3; chart += 2) {
    const std::string n = std::to_string(chart);
    DrawAccumulatedChart(chart);
    write("chart" + n + "-accumulated-km.png");
    DrawPerRideChart(chart);
    write("chart" + n + "-km.png");
  }
  CloseGraph();
}

}  // namespace

}  // namespace velomar
