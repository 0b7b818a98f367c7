// Drawing the two mileage charts of a million marked rides onto the canvas, and
// turning the finished canvas into what the terminal is sent: symbols, sixels
// and the kitty protocol. chafa converts in worker threads of its own, so the
// conversions are timed by the clock on the wall (what a rider waits) and
// charged with the processor time of every thread of the process.
#include <benchmark/benchmark.h>

#include <string>

#include "base/real6.h"
#include "core/rides.h"
#include "platform/chart_display.h"
#include "platform/graphics.h"
#include "reports/graph_reports.h"

namespace velomar {

namespace {

constexpr long kRides = 1000000;

void MakeMarkedRides() {
  if (firstRide != nullptr) return;
  for (long n = 0; n < kRides; ++n) {
    RideRecord* ride = AllocateRide();
    *ride = RideRecord{};
    ride->rideDate = static_cast<DayNumber>(1 + n * 33000 / kRides);
    ride->miles = DoubleToReal6(5 + static_cast<double>((n * 37) % 41));
    ride->hours = static_cast<uint8_t>(1 + n % 3);
    ride->minutes = static_cast<uint8_t>(n % 60);
    ride->reportMark = 1;
    LinkRideAtEnd(ride);
  }
  reportFrom = firstRide;
  reportTo = lastRide;
}

void StartGraphics() {
  RegisterGraphicsDriver();
  RegisterStrokedFont();
  InitGraph();
}

void BM_MileageChartsOfAMillionRides(benchmark::State& state) {
  MakeMarkedRides();
  StartGraphics();
  for (auto _ : state) {
    DrawAccumulatedChart(1);
    DrawPerRideChart(1);
    benchmark::DoNotOptimize(GraphPixels());
  }
  state.counters["rides"] = static_cast<double>(CountReportRides());
  CloseGraph();
}
BENCHMARK(BM_MileageChartsOfAMillionRides)->Unit(benchmark::kMillisecond);

// The per-ride chart of the million rides, the busier picture of the two.
void DrawBusyChart() {
  MakeMarkedRides();
  StartGraphics();
  DrawPerRideChart(1);
}

void BM_ChartToSymbols(benchmark::State& state) {
  DrawBusyChart();
  for (auto _ : state) {
    auto cells = ChartToSymbols(GraphPixels(), GraphWidth(), GraphHeight(), 80, 25);
    benchmark::DoNotOptimize(cells.data());
  }
  CloseGraph();
}
BENCHMARK(BM_ChartToSymbols)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_ChartToGraphicsSequence(benchmark::State& state) {
  DrawBusyChart();
  const ChartOutput output = state.range(0) == 0 ? ChartOutput::Sixel : ChartOutput::Kitty;
  size_t bytes = 0;
  for (auto _ : state) {
    // An xterm's 80 x 25 window: 6 x 13 pixels a cell.
    const std::string seq =
        ChartToGraphicsSequence(GraphPixels(), GraphWidth(), GraphHeight(), output, 80, 25, 480, 325);
    bytes = seq.size();
    benchmark::DoNotOptimize(seq.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(output == ChartOutput::Sixel ? "sixel" : "kitty");
  CloseGraph();
}
BENCHMARK(BM_ChartToGraphicsSequence)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace velomar
