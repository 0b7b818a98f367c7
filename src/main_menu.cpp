// The program's menu. Each line is one pick of the menu bar, its text exactly
// as the bar shows it (the blanks pad the pull-down to its width) and its
// command; a new command is one more line here and a page of help.
#include "main_menu.h"

#include "core/lists.h"
#include "help/help.h"
#include "lists/list_maintenance.h"
#include "reports/graph_reports.h"
#include "reports/text_reports.h"
#include "rides/ride_commands.h"

namespace velomar {

namespace {

template <void (*command)()>
bool Run() {
  command();
  return true;
}

bool TextReport(const char* kind) {
  if (ReportCheck()) ShowTextReport(kind);
  return true;
}

bool Chart(int chartNumber) {
  if (ChartCheck()) ShowGraphReport(chartNumber);
  return true;
}

bool Maintain(ListKind kind) {
  AttributeList& list = ListOf(kind);
  MaintainList(list, list.listCount, ListTitle(kind));
  return true;
}

constexpr MenuCommand kLines[] = {
    {"\\ Velomar "},
    {"About Velomar", Run<ShowAbout>},
    {"Help          ", Run<ShowHelp>},
    {"Exit          ", [] { return false; }},
    {"\\ ride Data "},
    {"Add Ride      ", Run<AddRideCommand>},
    {"Edit Ride     ", EditRideCommand},
    {"View Rides    ", Run<ViewRidesCommand>},
    {"Delete Ride   ", Run<DeleteRideCommand>},
    {"\\ Text Reports "},
    {"Mileage       ", [] { return TextReport("Mileage"); }, "kiloMetres    "},
    {"Hours         ", [] { return TextReport("Hours"); }},
    {"Speed         ", [] { return TextReport("Speed"); }},
    {"Weight/Pulse  ", [] { return TextReport("Weight"); }},
    {"All           ", [] { return TextReport("All"); }},
    {"\\ Graphic Reports "},
    {"Mileage       ", [] { return Chart(1); }, "kiloMetres    "},
    {"Hours         ", [] { return Chart(2); }},
    {"Speed         ", [] { return Chart(3); }},
    {"Weight        ", [] { return Chart(4); }},
    {"Pulse         ", [] { return Chart(5); }},
    {"\\Lists"},
    {"Bike           ", [] { return Maintain(Bike); }},
    {"Start Location ", [] { return Maintain(Start); }},
    {"Finish Location", [] { return Maintain(Finish); }},
    {"Route          ", [] { return Maintain(Route); }},
    {"Weather        ", [] { return Maintain(Weather); }},
    {"User Def. #1   ", [] { return Maintain(User1); }},
    {"User Def. #2   ", [] { return Maintain(User2); }},
};

}  // namespace

constexpr MenuTable kMainMenu{kLines};

}  // namespace velomar
