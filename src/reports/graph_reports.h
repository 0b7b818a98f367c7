// The charts 1-5: Mileage, Hours, Speed, Weight, Pulse.
#pragma once
#include <cstdint>

namespace velomar {

void ShowGraphReport(int chartNumber);

// The pieces ShowGraphReport is made of. They work on the rides marked by the
// report selection (reportMark 1 from reportFrom to reportTo) and draw onto the
// graphics canvas, which must be initialised.
int64_t CountReportRides();
// Charts 1-3: the value accumulated over the rides ("Miles-To-Date", ...).
void DrawAccumulatedChart(int chartNumber);
// Charts 1-5: the value of each ride ("Daily Miles", ...).
void DrawPerRideChart(int chartNumber);
// Any other chart number.
void DrawNoMatches();

}  // namespace velomar
