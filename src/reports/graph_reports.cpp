// The charts: the selected rides as line charts on the graphics screen, one
// chart after the other, each held until the rider presses a key. Every chart
// walks the selected rides anew (scale, labels, curve); nothing is kept per ride.
#include "reports/graph_reports.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/dates.h"
#include "base/real6.h"
#include "base/units.h"
#include "core/app.h"
#include "core/rides.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "reports/report_selection.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

namespace {

// Circles would merge into a smear beyond this many rides.
constexpr int64_t kMaxRidesWithCircles = 59;

// Calls visit(ride) for each marked ride from reportFrom on, up to and
// including reportTo.
template <class Visit>
void ForEachReportRide(Visit visit) {
  for (const RideRecord* ride = reportFrom; ride != nullptr; ride = ride->nextRide) {
    if (ride->reportMark == 1) visit(*ride);
    if (ride == reportTo) break;
  }
}

// The ride's distance in the unit shown: miles, or kilometres.
double Distance(const RideRecord& ride) { return ShownDistance(Real6ToDouble(ride.miles)); }
double Hours(const RideRecord& ride) { return ride.hours + ride.minutes / 60.0; }

// A ride without riding time has speed 0, as in the text reports.
double RideValue(int chartNumber, const RideRecord& ride) {
  switch (chartNumber) {
    case 1: return Distance(ride);
    case 2: return Hours(ride);
    case 3: return ride.hours + ride.minutes == 0 ? 0.0 : Distance(ride) / Hours(ride);
    case 4: return ride.weight;
    default: return ride.pulse;
  }
}

// Running totals after each ride; the average is 0 while no riding time is summed.
struct Running {
  double distance = 0, hours = 0;
  void Add(const RideRecord& ride) {
    distance += Distance(ride);
    hours += Hours(ride);
  }
  double Value(int chartNumber) const {
    switch (chartNumber) {
      case 1: return distance;
      case 2: return hours;
      default: return hours > 0 ? distance / hours : 0.0;
    }
  }
};

const char* const kAccumulatedTitles[] = {"Miles-To-Date", "Hours-To-Date", "Average Speed"};
const char* const kPerRideTitles[] = {"Daily Miles", "Daily Hours", "Daily Speed", "Daily Weight", "Daily Pulse"};

// The distance charts name kilometres in km; the others name no unit.
const char* AccumulatedTitle(int chartNumber) {
  return chartNumber == 1 ? UnitText(kAccumulatedTitles[0], "Kilometres-To-Date") : kAccumulatedTitles[chartNumber - 1];
}
const char* PerRideTitle(int chartNumber) {
  return chartNumber == 1 ? UnitText(kPerRideTitles[0], "Daily Kilometres") : kPerRideTitles[chartNumber - 1];
}

// The scale of one chart.
struct Chart {
  int left, right, top, bottom;
  int64_t count = 0;  // the marked rides
  double min = 0, max = 0;
  double xStep = 0, yScale = 0;
  int64_t labelStep = 1;

  Chart() {
    left = static_cast<int>(0.15 * GetMaxX());
    right = static_cast<int>(0.99 * GetMaxX());
    top = static_cast<int>(0.15 * GetMaxY());
    bottom = static_cast<int>(0.78 * GetMaxY());
  }

  void Scale() {
    labelStep = count <= 20 ? 1 : count / 10;
    xStep = count > 0 ? double(right - left) / double(count) : 0;
    yScale = max != min ? (bottom - top) / (max - min) : 0.1;
  }

  int PointX(int64_t i) const { return static_cast<int>(left + double(i) * xStep); }
  // Averages that differ only by rounding make a huge scale, and the 0 average
  // of a first ride without riding time then lies billions of pixels below the
  // frame; held to a distance an int can carry, its line still leaves the
  // screen downward.
  int PointY(double value) const {
    constexpr double kFar = 1e9;
    return static_cast<int>(std::clamp(bottom - (value - min) * yScale, -kFar, kFar));
  }
};

std::string ValueLabel(double value) { return RightAlign(RealToText(value, 2), 7); }

void DrawFrameAndLabels(const Chart& chart, const char* title, bool accumulated) {
  ClearDevice();
  SetColor(kBlue);
  Line(chart.left, chart.top, chart.right, chart.top);
  Line(chart.right, chart.top, chart.right, chart.bottom);
  Line(chart.right, chart.bottom, chart.left, chart.bottom);
  Line(chart.left, chart.bottom, chart.left, chart.top);

  // Dates read upward below the plot and end 10 pixels above the screen's bottom.
  SetTextJustify(LeftText, TopText);
  int64_t i = 0;
  ForEachReportRide([&](const RideRecord& ride) {
    ++i;
    if (i % chart.labelStep != 0) return;
    SetColor(kLightGrey);
    SetTextStyle(DefaultFont, VertDir, 1);
    const std::string date = DayNumberToText(ride.rideDate, RideDateFormat());
    const int x =
        chart.left + static_cast<int>(std::lround(double(i) * chart.xStep)) + static_cast<int>(0.1 * TextHeight(date));
    OutTextXY(x, GetMaxY() - (TextWidth(date) + 10), date);
  });

  SetColor(kRed);
  SetTextStyle(TriplexFont, HorizDir, 2);
  if (accumulated)
    SetUserCharSize(3, 4, 4, 3);
  else
    SetUserCharSize(1, 1, 4, 3);
  SetTextJustify(CenterText, TopText);
  OutTextXY(GetMaxX() / 2 + 1, TextHeight(title) / 8 + 1, title);

  SetColor(kLightGrey);
  SetTextStyle(DefaultFont, HorizDir, 1);
  OutTextXY(55, chart.bottom, ValueLabel(chart.min));
  if (chart.max > chart.min) {
    for (int k = 1; k <= 5; ++k) {
      const int y = chart.bottom - static_cast<int>(std::lround((chart.bottom - chart.top) / 5.0 * k));
      SetColor(kLightGrey);
      OutTextXY(55, y, ValueLabel(chart.min + (chart.max - chart.min) / 5 * k));
      SetColor(kBlue);
      Line(chart.left, y, chart.right, y);
    }
  }
}

// The line from the previous point (first: the bottom-left corner) and a circle
// around each point while there are few enough.
void PlotPoint(const Chart& chart, int64_t i, double value) {
  const int x = chart.PointX(i), y = chart.PointY(value);
  SetColor(kLightGrey);
  LineTo(x, y);
  if (chart.count <= kMaxRidesWithCircles) {
    SetColor(kLightGreen);
    Circle(x, y, 3);
  }
}

// Shows the canvas; false when the terminal cannot, with its reason.
bool ShowCanvas(std::string& reason) {
  return TheConsole().ShowImage(GraphPixels(), GraphWidth(), GraphHeight(), &reason);
}

// Any key or mouse event. The console is asked directly: the screen services
// would first present the text screen, which is what takes the chart away.
void WaitForAnyEvent() {
  for (;;) {
    const InputEvent e = TheConsole().ReadEvent(-1);
    if (e.kind != InputEvent::None) return;
  }
}

// A failure to show graphics, on the text screen until the next event.
void ShowGraphicsError(const std::string& line) {
  ShowStandardScreen();
  ShowPrompt(std::max(1, 40 - static_cast<int>(line.size()) / 2), 12, kWhite, kRed, line);
}

}  // namespace

int64_t CountReportRides() {
  int64_t count = 0;
  ForEachReportRide([&](const RideRecord&) { ++count; });
  return count;
}

void DrawAccumulatedChart(int chartNumber) {
  Chart chart;
  Running running;
  ForEachReportRide([&](const RideRecord& ride) {
    ++chart.count;
    running.Add(ride);
    const double value = running.Value(chartNumber);
    if (chartNumber == 3) {
      // The lowest running average, where a 0 (no riding time yet) does not count.
      if (chart.min == 0) chart.min = value;
      if (value < chart.min) chart.min = value;
      if (value > chart.max) chart.max = value;
    } else {
      chart.max = value;
    }
  });
  chart.Scale();
  DrawFrameAndLabels(chart, AccumulatedTitle(chartNumber), true);

  MoveTo(chart.left, chart.bottom);
  running = Running{};
  int64_t i = 0;
  ForEachReportRide([&](const RideRecord& ride) {
    running.Add(ride);
    PlotPoint(chart, ++i, running.Value(chartNumber));
  });
}

void DrawPerRideChart(int chartNumber) {
  Chart chart;
  bool haveMin = false;
  ForEachReportRide([&](const RideRecord& ride) {
    ++chart.count;
    const double value = RideValue(chartNumber, ride);
    if (value > chart.max) chart.max = value;
    if (!haveMin || value < chart.min) chart.min = value;
    haveMin = true;
  });
  chart.Scale();
  DrawFrameAndLabels(chart, PerRideTitle(chartNumber), false);

  MoveTo(chart.left, chart.bottom);
  int64_t i = 0;
  ForEachReportRide([&](const RideRecord& ride) { PlotPoint(chart, ++i, RideValue(chartNumber, ride)); });
}

void DrawNoMatches() {
  ClearDevice();
  SetColor(kRed);
  SetTextStyle(TriplexFont, HorizDir, 7);
  SetTextJustify(CenterText, CenterText);
  OutTextXY((GetMaxX() + 1) / 2, (GetMaxY() + 1) / 2, "No Matches Found");
}

void ShowGraphReport(int chartNumber) {
  SelectReportRides();
  if (CountReportRides() == 0) {
    ShowStandardScreen();
    ShowNotice(23, 12, kRed, kLightGrey, kDoubleFrame, "  No Rides Match the Criteria  ");
    return;
  }
  const int result = InitGraph();
  if (result != grOk) {
    ShowGraphicsError("Graphics error:" + GraphErrorMessage(result));
    return;
  }

  // Each step draws one picture and holds it until the rider goes on.
  std::string reason;
  auto showAndWait = [&](bool wait) {
    if (!ShowCanvas(reason)) return false;
    if (wait) WaitForAnyEvent();
    return true;
  };

  SetColor(kLightGrey);
  SetTextStyle(TriplexFont, HorizDir, 9);
  SetTextJustify(CenterText, CenterText);
  OutTextXY((GetMaxX() + 1) / 2, (GetMaxY() + 1) / 2, "Please Wait");
  bool shown = showAndWait(false);

  if (shown && chartNumber >= 1 && chartNumber <= 5) {
    if (chartNumber <= 3) {
      DrawAccumulatedChart(chartNumber);
      shown = showAndWait(true);
    }
    if (shown) {
      DrawPerRideChart(chartNumber);
      shown = showAndWait(true);
    }
  } else if (shown) {
    DrawNoMatches();
    shown = showAndWait(true);
  }
  CloseGraph();
  if (!shown) ShowGraphicsError("Graphics error: " + (reason.empty() ? "the terminal cannot show the chart" : reason));
}

}  // namespace velomar
