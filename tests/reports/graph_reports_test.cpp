// The charts on the graphics canvas: scale, labels and points for hand-made
// selections, and the flow of ShowGraphReport with its notices and waits.
#include "reports/graph_reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/units.h"
#include "platform/graphics.h"
#include "reports/report_fixture.h"
#include "screen/screen.h"

namespace velomar {

namespace {

constexpr int kLeft = 95, kRight = 632, kTop = 71, kBottom = 373;

class GraphChartTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    FailGraphicsRegistration(false, false);
    ASSERT_TRUE(RegisterGraphicsDriver());
    ASSERT_TRUE(RegisterStrokedFont());
    ASSERT_EQ(InitGraph(), grOk);
  }
  void TearDown() override {
    CloseGraph();
    ReportTest::TearDown();
  }

  // Marks every ride and spans the whole chain, as "ALL rides" does.
  void SelectAll() {
    for (RideRecord* ride : rides) ride->reportMark = 1;
    reportFrom = firstRide;
    reportTo = lastRide;
  }

  void AddMiles(std::initializer_list<double> miles) {
    for (double m : miles) {
      RideValues values;
      values.miles = m;
      AddRides(1, values);
    }
    SelectAll();
  }

  // 10 miles without riding time, 20 in an hour, 10 in half an hour, all
  // selected: running averages of 0, 30 and 26.67 mph, ride speeds 0, 20, 20.
  void AddRidesWithAndWithoutTime() {
    RideValues values;
    values.miles = 10, values.hours = 0, values.minutes = 0;
    AddRides(1, values);
    values.miles = 20, values.hours = 1;
    AddRides(1, values);
    values.miles = 10, values.hours = 0, values.minutes = 30;
    AddRides(1, values);
    SelectAll();
  }

  // The texts written at the value-label column, top to bottom.
  static std::vector<std::string> ValueLabels() {
    std::vector<std::string> labels;
    for (const DrawnText& t : DrawnTexts())
      if (t.x == 55) labels.push_back(t.text);
    return labels;
  }
  static std::vector<int> ValueLabelRows() {
    std::vector<int> rows;
    for (const DrawnText& t : DrawnTexts())
      if (t.x == 55) rows.push_back(t.y);
    return rows;
  }
  static std::vector<DrawnText> DateLabels() {
    std::vector<DrawnText> labels;
    for (const DrawnText& t : DrawnTexts())
      if (t.direction == VertDir) labels.push_back(t);
    return labels;
  }
  static const DrawnText* Title() {
    for (const DrawnText& t : DrawnTexts())
      if (t.font == TriplexFont) return &t;
    return nullptr;
  }
  static int CountPixels(int colour) {
    int n = 0;
    for (int i = 0; i < GraphWidth() * GraphHeight(); ++i) n += GraphPixels()[i] == colour;
    return n;
  }
  // A curve point: the line ends on it in colour 7, with the green circle around it.
  static void ExpectPoint(int x, int y, bool circle = true) {
    EXPECT_EQ(GetPixel(x, y), 7) << x << "," << y;
    if (circle) {
      EXPECT_EQ(GetPixel(x, y - 3), 10) << x << "," << y;
      EXPECT_EQ(GetPixel(x + 3, y), 10) << x << "," << y;
    }
  }
};

TEST_F(GraphChartTest, FrameIsThePlotRectangleInBlue) {
  AddMiles({20, 10, 30});  // the curve meets the frame only at 95,373, 453,373 and 632,71
  DrawPerRideChart(1);
  for (int x : {kLeft + 1, 150, 250, 350, 550, kRight - 1}) {
    EXPECT_EQ(GetPixel(x, kTop), 1) << x;
    EXPECT_EQ(GetPixel(x, kBottom), 1) << x;
  }
  for (int y : {kTop + 4, 150, 250, 350, kBottom - 1}) {
    EXPECT_EQ(GetPixel(kLeft, y), 1) << y;
    EXPECT_EQ(GetPixel(kRight, y), 1) << y;
  }
  EXPECT_EQ(GetPixel(kLeft - 1, kTop - 1), 0);
  EXPECT_EQ(GetPixel(kRight + 1, kBottom + 1), 0);
}

TEST_F(GraphChartTest, ThreeRidesAccumulatedFromZeroToSixty) {
  AddMiles({10, 20, 30});
  DrawAccumulatedChart(1);
  EXPECT_EQ(ValueLabels(),
            (std::vector<std::string>{"   0.00", "  12.00", "  24.00", "  36.00", "  48.00", "  60.00"}));
  // (bottom - top) / 5 = 60.4 pixels a level, rounded.
  EXPECT_EQ(ValueLabelRows(), (std::vector<int>{373, 313, 252, 192, 131, 71}));
  for (int y : {313, 252, 192, 131}) EXPECT_EQ(GetPixel(300, y), 1) << y;  // the grid lines
  // x step 179: points at 274, 453 and 632; 302 pixels for 60 miles.
  ExpectPoint(274, 322);
  ExpectPoint(453, 222);
  ExpectPoint(632, 71);
  // The curve starts at the bottom-left corner.
  EXPECT_EQ(GetPixel(185, 348) == 7 || GetPixel(184, 348) == 7 || GetPixel(185, 347) == 7, true);

  const DrawnText* title = Title();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Miles-To-Date");
  EXPECT_EQ(title->colour, 4);
  EXPECT_EQ(title->size, 2);
  EXPECT_EQ(title->multX * 4, title->divX * 3);
  EXPECT_EQ(title->multY * 3, title->divY * 4);
  EXPECT_EQ(title->x, 320);
  EXPECT_EQ(title->y, 14 / 8 + 1);
  EXPECT_EQ(title->horiz, CenterText);
  EXPECT_EQ(title->vert, TopText);
}

TEST_F(GraphChartTest, ThreeRidesPerRideFromTenToThirty) {
  AddMiles({10, 20, 30});
  DrawPerRideChart(1);
  EXPECT_EQ(ValueLabels(),
            (std::vector<std::string>{"  10.00", "  14.00", "  18.00", "  22.00", "  26.00", "  30.00"}));
  ExpectPoint(274, 373);
  ExpectPoint(453, 222);
  ExpectPoint(632, 71);
  const DrawnText* title = Title();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Daily Miles");
  EXPECT_EQ(title->multX, title->divX);
  EXPECT_EQ(title->multY * 3, title->divY * 4);
  for (const DrawnText& label : DrawnTexts()) {
    if (label.x != 55) continue;
    EXPECT_EQ(label.colour, 7);
    EXPECT_EQ(label.font, DefaultFont);
    EXPECT_EQ(label.horiz, CenterText);
    EXPECT_EQ(label.vert, TopText);
  }
}

TEST_F(GraphChartTest, SingleRideLiesOnTheBottomEdgeAtTheRightEnd) {
  AddMiles({12.5});
  DrawPerRideChart(1);
  EXPECT_EQ(ValueLabels(), (std::vector<std::string>{"  12.50"}));
  ExpectPoint(632, 373);
  EXPECT_EQ(GetPixel(300, 313), 0);  // no grid lines
  // Its accumulated chart runs from 0 to the ride's miles.
  DrawAccumulatedChart(1);
  EXPECT_EQ(ValueLabels(),
            (std::vector<std::string>{"   0.00", "   2.50", "   5.00", "   7.50", "  10.00", "  12.50"}));
  ExpectPoint(632, 71);
}

TEST_F(GraphChartTest, DateLabelsEveryLabelStepReadingUpwardBelowThePlot) {
  struct Case {
    int rides, labels, step;
  };
  for (const Case& c : {Case{20, 20, 1}, Case{25, 12, 2}, Case{200, 10, 20}}) {
    ReleaseChain();
    AddRides(c.rides);
    SelectAll();
    DrawPerRideChart(1);
    std::vector<DrawnText> labels = DateLabels();
    ASSERT_EQ(static_cast<int>(labels.size()), c.labels) << c.rides;
    const double xStep = double(kRight - kLeft) / c.rides;
    for (size_t k = 0; k < labels.size(); ++k) {
      const int i = c.step * static_cast<int>(k + 1);
      EXPECT_EQ(labels[k].text, DayNumberToText(rides[static_cast<size_t>(i - 1)]->rideDate, MMDDYY));
      EXPECT_EQ(labels[k].x, kLeft + static_cast<int>(std::lround(i * xStep))) << c.rides << " ride " << i;
      EXPECT_EQ(labels[k].y, 479 - (8 * static_cast<int>(labels[k].text.size()) + 10));
      EXPECT_EQ(labels[k].colour, 7);
      EXPECT_EQ(labels[k].font, DefaultFont);
      EXPECT_EQ(labels[k].horiz, LeftText);
      EXPECT_EQ(labels[k].vert, TopText);
    }
  }
  // The text ends 10 pixels above the bottom of the screen.
  for (int y = 470; y <= 479; ++y)
    for (int x = 0; x <= 639; ++x) ASSERT_EQ(GetPixel(x, y), 0) << x << "," << y;
}

TEST_F(GraphChartTest, CirclesOnlyBelowSixtyRides) {
  AddRides(59);
  SelectAll();
  DrawPerRideChart(2);
  EXPECT_GT(CountPixels(10), 59 * 8);
  ReleaseChain();
  AddRides(60);
  SelectAll();
  DrawPerRideChart(2);
  EXPECT_EQ(CountPixels(10), 0);
  DrawAccumulatedChart(2);
  EXPECT_EQ(CountPixels(10), 0);
  EXPECT_GT(CountPixels(7), 0);
}

TEST_F(GraphChartTest, RideWithoutRidingTimeCountsAsSpeedZero) {
  AddRidesWithAndWithoutTime();
  // Running averages 0, 30, 26.67: the 0 before any riding time does not set the minimum.
  DrawAccumulatedChart(3);
  std::vector<std::string> labels = ValueLabels();
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels.front(), "  26.67");
  EXPECT_EQ(labels.back(), "  30.00");
  EXPECT_EQ(Title()->text, "Average Speed");
  // Ride speeds 0, 20 and 20.
  DrawPerRideChart(3);
  labels = ValueLabels();
  EXPECT_EQ(labels.front(), "   0.00");
  EXPECT_EQ(labels.back(), "  20.00");
  ExpectPoint(274, 373);
}

// A ride without riding time first, then two whose running averages differ only
// in the last bit of a double (24.32...23 and 24.32...26): the scale is huge and
// the first ride's 0 lies far below the frame. Its line must go down off the
// screen, not wrap round to the top.
TEST_F(GraphChartTest, PointFarBelowTheFrameStaysBelowIt) {
  RideValues values;
  values.miles = 10, values.hours = 0, values.minutes = 0;
  AddRides(1, values);
  values.miles = 5, values.hours = 0, values.minutes = 37;
  AddRides(1, values);
  values.miles = 90, values.hours = 3, values.minutes = 42;
  AddRides(1, values);
  SelectAll();
  DrawAccumulatedChart(3);
  ASSERT_EQ(ValueLabels().size(), 6u);  // max > min, if only just
  for (int y = kTop + 1; y < kBottom; ++y) {
    if (y == 313 || y == 252 || y == 192 || y == 131) continue;  // grid lines
    ASSERT_EQ(GetPixel(kLeft, y), 1) << y;                       // only the frame
    ASSERT_NE(GetPixel(453, y), 7) << y;
  }
  // Both lines through the first point leave the screen at its bottom edge.
  EXPECT_EQ(GetPixel(kLeft, 400), 7);
  EXPECT_EQ(GetPixel(453, 390), 7);
  ExpectPoint(453, kBottom);
  ExpectPoint(632, kTop);
}

TEST_F(GraphChartTest, WeightPulseAndHoursTakeTheirFields) {
  RideValues values;
  values.hours = 1, values.minutes = 30, values.weight = 180, values.pulse = 60;
  AddRides(1, values);
  values.hours = 2, values.minutes = 15, values.weight = 0, values.pulse = 72;  // no weight entered
  AddRides(1, values);
  SelectAll();
  struct Case {
    int chart;
    const char* title;
    const char* low;
    const char* high;
  };
  for (const Case& c : {Case{2, "Daily Hours", "   1.50", "   2.25"}, Case{4, "Daily Weight", "   0.00", " 180.00"},
                        Case{5, "Daily Pulse", "  60.00", "  72.00"}}) {
    DrawPerRideChart(c.chart);
    EXPECT_EQ(Title()->text, c.title);
    EXPECT_EQ(ValueLabels().front(), c.low) << c.title;
    EXPECT_EQ(ValueLabels().back(), c.high) << c.title;
  }
  DrawAccumulatedChart(2);
  EXPECT_EQ(Title()->text, "Hours-To-Date");
  EXPECT_EQ(ValueLabels().back(), "   3.75");
}

// In kilometres the distance and speed charts show km and km/h under titles
// that name kilometres; the curve keeps its shape, so its points stay put.
// Day-first dates label the rides.
TEST_F(GraphChartTest, KilometresAndDayFirstDates) {
  displaySettings = {DistanceUnit::Km, DateOrder::Dmy};
  AddMiles({10, 20, 30});
  DrawAccumulatedChart(1);
  EXPECT_EQ(Title()->text, "Kilometres-To-Date");
  EXPECT_EQ(ValueLabels(),
            (std::vector<std::string>{"   0.00", "  19.31", "  38.62", "  57.94", "  77.25", "  96.56"}));
  ExpectPoint(274, 322);
  ExpectPoint(453, 222);
  ExpectPoint(632, 71);
  std::vector<std::string> dates;
  for (const DrawnText& t : DateLabels()) dates.push_back(t.text);
  EXPECT_EQ(dates, (std::vector<std::string>{"01/12/92", "02/12/92", "03/12/92"}));

  DrawPerRideChart(1);
  EXPECT_EQ(Title()->text, "Daily Kilometres");
  EXPECT_EQ(ValueLabels(),
            (std::vector<std::string>{"  16.09", "  22.53", "  28.97", "  35.41", "  41.84", "  48.28"}));
  // The title still fits the screen, well inside it.
  const DrawnText* title = Title();
  SetTextStyle(TriplexFont, HorizDir, 2);
  SetUserCharSize(1, 1, 4, 3);
  EXPECT_LT(TextWidth(title->text), 500);

  // Speeds in km/h; hours and the body values are the same in both units.
  ReleaseChain();
  AddRidesWithAndWithoutTime();
  DrawAccumulatedChart(3);
  EXPECT_EQ(Title()->text, "Average Speed");
  EXPECT_EQ(ValueLabels().front(), "  42.92");
  EXPECT_EQ(ValueLabels().back(), "  48.28");
  DrawPerRideChart(3);
  EXPECT_EQ(ValueLabels().back(), "  32.19");
  DrawAccumulatedChart(2);
  EXPECT_EQ(Title()->text, "Hours-To-Date");
  EXPECT_EQ(ValueLabels().back(), "   1.50");
}

TEST_F(GraphChartTest, OnlyMarkedRidesOfTheRangeCount) {
  AddMiles({1, 2, 3, 4, 5, 6});
  rides[2]->reportMark = 0;
  reportFrom = rides[1];
  reportTo = rides[4];
  EXPECT_EQ(CountReportRides(), 3);  // rides 2, 4 and 5
  DrawAccumulatedChart(1);
  EXPECT_EQ(ValueLabels().back(), "  11.00");
  EXPECT_EQ(DateLabels().size(), 3u);
}

TEST_F(GraphChartTest, LongValueLabelsAreCutToSevenCharacters) {
  AddMiles({12345.678});
  DrawPerRideChart(1);
  EXPECT_EQ(ValueLabels(), (std::vector<std::string>{"12345.6"}));
}

// ShowGraphReport from the selection on, with the "ALL rides" answer.
class ShowGraphReportTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    FailGraphicsRegistration(false, false);
    RegisterGraphicsDriver();
    RegisterStrokedFont();
  }
  void TearDown() override {
    CloseGraph();
    FailGraphicsRegistration(false, false);
    RegisterGraphicsDriver();
    ReportTest::TearDown();
  }
  static bool ImageHasColour(const std::vector<uint8_t>& image, int colour) {
    for (uint8_t p : image)
      if (p == colour) return true;
    return false;
  }
};

TEST_F(ShowGraphReportTest, ChartsOneToThreeShowTwoChartsFourAndFiveOne) {
  AddRides(3);
  for (int chart = 1; chart <= 5; ++chart) {
    console.imagesShown = 0;
    const int charts = chart <= 3 ? 2 : 1;
    console.Type("Y");
    for (int k = 0; k < charts; ++k) console.Key(KeySpace);
    ShowGraphReport(chart);
    EXPECT_EQ(console.imagesShown, 1 + charts) << chart;  // "Please Wait" first
    EXPECT_EQ(console.Pending(), 0u) << chart;
    EXPECT_FALSE(GraphicsActive());
    EXPECT_EQ(console.lastImageWidth, 640);
    EXPECT_EQ(console.lastImageHeight, 480);
    EXPECT_TRUE(ImageHasColour(console.lastImage, 1));
    EXPECT_TRUE(ImageHasColour(console.lastImage, 10));
  }
}

TEST_F(ShowGraphReportTest, EachChartWaitsForOneEventAMouseMoveToo) {
  AddRides(3);
  console.Type("Y");
  EXPECT_TRUE(StopsForInput([] { ShowGraphReport(1); }));
  EXPECT_EQ(console.imagesShown, 2);
  // The first chart held is the accumulated one.
  EXPECT_TRUE(ImageHasColour(console.lastImage, 4));
  CloseGraph();

  console.imagesShown = 0;
  console.Type("Y");
  console.Move(10, 10);
  console.Key(MouseLeftButton);
  ShowGraphReport(2);
  EXPECT_EQ(console.imagesShown, 3);
  EXPECT_EQ(console.Pending(), 0u);
}

TEST_F(ShowGraphReportTest, NoMatchingRideShowsTheNoticeWithoutGraphics) {
  AddRides(2);  // bike 1
  // Not all rides; Enter on the second bike; every other list left with Esc; no range.
  console.Type("N");
  console.Keys({KeyDown, KeyEnter});
  for (int i = 0; i < 6; ++i) console.Key(KeyEsc);
  console.Type("NN");
  EXPECT_TRUE(StopsForInput([] { ShowGraphReport(1); })) << ScreenDump();
  EXPECT_EQ(TextAt(24, 13, 31), "  No Rides Match the Criteria  ") << ScreenDump();
  EXPECT_EQ(ForeAt(24, 13), 4);
  EXPECT_EQ(BackAt(24, 13), 7);
  EXPECT_EQ(CellAt(23, 12).ch, 0xC9);  // double frame
  EXPECT_EQ(console.imagesShown, 0);
  EXPECT_FALSE(GraphicsActive());
}

TEST_F(ShowGraphReportTest, GraphicsErrorsAreShownUntilAKey) {
  AddRides(2);
  FailGraphicsRegistration(true, false);
  RegisterGraphicsDriver();
  console.Type("Y");
  EXPECT_TRUE(StopsForInput([] { ShowGraphReport(1); }));
  EXPECT_NE(FindOnRow(12, "Graphics error:Graphics driver not registered"), 0) << ScreenDump();
  EXPECT_EQ(console.imagesShown, 0);

  FailGraphicsRegistration(false, false);
  RegisterGraphicsDriver();
  console.imageFails = true;
  console.Type("Y");
  console.Key(KeyEnter);
  ShowGraphReport(4);
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_FALSE(GraphicsActive());
  console.Type("Y");
  EXPECT_TRUE(StopsForInput([] { ShowGraphReport(4); }));
  EXPECT_NE(FindOnRow(12, "Graphics error: the terminal cannot show the chart"), 0) << ScreenDump();
}

TEST_F(ShowGraphReportTest, UnknownChartNumberSaysNoMatchesFound) {
  AddRides(2);
  console.Type("Y");
  console.Key(KeyEnter);
  ShowGraphReport(6);
  EXPECT_EQ(console.imagesShown, 2);
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_TRUE(ImageHasColour(console.lastImage, 4));
  EXPECT_FALSE(ImageHasColour(console.lastImage, 1));
}

}  // namespace

}  // namespace velomar
