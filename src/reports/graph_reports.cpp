// Placeholder until this part is written.
#include "reports/graph_reports.h"
void ShowGraphReport(int) {}
