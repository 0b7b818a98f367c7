// The text reports: "Mileage", "Hours", "Speed", "Weight", "All".
#pragma once
#include <string>

namespace velomar {

void ShowTextReport(const std::string& kind);
// The paper part alone: the marked rides from reportFrom to reportTo as one
// job on ThePrinter(), page headings and form feeds included.
void PrintTextReport(const std::string& kind);

}  // namespace velomar
