// Choosing the rides a report or chart covers: reportMark, reportFrom, reportTo.
#pragma once
#include <string>

namespace velomar {

void SelectReportRides();
void AskListCriterion(const std::string* items, int selectableCount, const std::string& title);
void MarkRidesByList(const std::string& listName, int selectableCount);

}  // namespace velomar
