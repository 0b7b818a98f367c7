// The screens that inform rather than edit: opening, closing, About and the
// seven help pages. They touch no file and no data.
#include "help/help.h"

#include "base/keys.h"
#include "base/units.h"
#include "core/app.h"
#include "platform/clock.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

namespace {

// Sizes kPages and sets where ShowHelp wraps around. Raise it together with a new entry in the
// table: a count without its page would leave an entry with a null title, and a page beyond the
// count does not compile.
constexpr int kHelpPages = 7;

// Shown on both the opening screen and About, in windows that span columns 8 to 72. A longer
// credit has to fit between the borders of both.
const char* const kCreditTools = "Written in C++20 with CMake, GCC and GoogleTest";
const char* const kMakerAndTown = "Tandrel Software, Millbrook";
const char* const kCreditScreen = "Screen toolkit: its own text windows and menus over terminfo";

// One line of a page at a fixed screen row. DrawHelpPage starts it in column 3 and the frame ends
// in column 80, so either wording has room for 77 characters before it reaches the frame's last
// column.
struct HelpLine {
  int row;
  const char* text;
  // Stays null where one wording serves both units. A longer km wording can push words into the
  // following lines, which then need a km text too, even without naming a distance: on page 4
  // "rides." becomes "range of rides." for that reason.
  const char* kmText = nullptr;  // the line in kilometres, where it names miles
};

struct HelpPage {
  const char* title;
  // Rows 6 to 21 lie between the title and the frame's bottom row, so 16 slots are enough for a
  // full page. Slots left out of the table are zeroed, and 0 can mark them because screen rows
  // count from 1. Rows skipped within a page are its blank lines.
  HelpLine lines[16];  // rows in ascending order; unused slots have row 0
};

// Each title ends in its page number, which lands in column 60 when centred.
const HelpPage kPages[kHelpPages] = {
    {"Velomar HELP                       page 1",
     {{7, "About Velomar shows the name of the program, its maker and how it was made."},
      {14, "Help shows these screens: brief assistance in using the program."},
      {16, "Exit leaves the program. Every ride and list is already on disk, because"},
      {17, "each change is written the moment it is made; all files are closed and the"},
      {18, "screen and its colours return to what they were before Velomar started."}}},
    {"Ride Data Help                      page 2",
     {{7, "Add Ride enters a new ride. The form starts with today's date; pick each"},
      {8, "part of the ride from the menu on the left: the date, the distance in miles,",
       "part of the ride from the menu on the left: the date, the distance in km,"},
      {9, "the riding time in hours and minutes, the bike, the starting and ending"},
      {10, "locations, the route, the weather and the two attributes you define"},
      {11, "yourself. Choose an item from its list, or \"Add New Option\" to add a new"},
      {12, "one. Your weight and pulse are asked for too. Items still shown in red"},
      {13, "must be filled in; saVe stores the ride, Quit throws it away."},
      {18, "Edit Ride works the same way, after you choose a stored ride from the list"},
      {19, "of rides by date. Quit leaves the ride exactly as it was before."}}},
    {"Ride Data Help - continued          page 3",
     {{7, "View Rides shows rides without changing them. First a pick list shows the"},
      {8, "stored rides by date; choose one with the arrow keys and Enter. A long"},
      {9, "journal is offered about 200 rides at a time: \"Earlier Rides\" (key E) and"},
      {10, "\"Later Rides\" (key L) page through it. The chosen ride is shown in full."},
      {12, "Delete Ride offers the same pick list of rides by date. The details of the"},
      {13, "chosen ride are shown in full, so that you can check it is the ride you"},
      {14, "mean to delete, and you are asked to confirm before anything is removed."},
      {15, "A deleted ride is gone from the ride data file at once; the items of the"},
      {16, "pick lists are kept, so you can still choose them for other rides."},
      {17, "Answer No when asked, and the ride stays as it is."}}},
    {"Text Report                         page 4",
     {{7, "The Mileage, Hours, Speed and Weight/Pulse reports list the rides on the",
       "The Kilometres, Hours, Speed and Weight/Pulse reports list the rides on the"},
      {8, "screen, a page at a time, and on request on the printer. Each of them"},
      {9, "prints one line per ride with the date of the ride, the bicycle ridden,"},
      {10, "the miles and the time of that ride, followed by the figures the report",
       "the kilometres and the time of that ride, followed by the figures the report"},
      {11, "is about. Before a report starts you choose which rides it covers: all of"},
      {12, "them, or only those with chosen attribute values, optionally between a"},
      {13, "first and a last ride."},
      {15, "The Mileage report also lists the total miles to date with each ride, or",
       "The Kilometres report also lists the total kilometres to date with each"},
      {16, "the total between two dates when you restrict the report to a range of",
       "ride, or the total between two dates when you restrict the report to a"},
      {17, "rides.", "range of rides."},
      {19, "The Hours report adds the total riding hours to date, or between the two"},
      {20, "dates of the range you chose."}}},
    {"Text Report - continued             page 5",
     {{7, "Speed lists the speed of each ride and the average speed to date, or"},
      {8, "between two dates when the report covers a range of rides."},
      {10, "Weight/Pulse lists the body weight and the pulse recorded with each ride,"},
      {11, "for following your fitness over the season."},
      {13, "All lists the details of each ride: date, bike, start and finish, miles,",
       "All lists the details of each ride: date, bike, start and finish, kilometres,"},
      {14, "time and speed, weight and pulse, route and your own two attributes (not"},
      {15, "the weather), three lines per ride on the printer or on the screen."},
      {17, "The selection criteria narrow the range of every report: by attribute"},
      {18, "values (a bike, a route, the weather ...) and by a first and last ride."}}},
    {"Graphics Report                     page 6",
     {{7, "Each chart graphs one element of the ride data for the rides you select."},
      {8, "Mileage and Hours are two-part charts: first the cumulative figures over",
       "Kilometres and Hours are two-part charts: first the cumulative figures over"},
      {9, "the chosen rides, then, after a key, the figures of each day. Charts need"},
      {10, "a terminal that shows colours."},
      {12, "Speed is also a two-part chart: first the cumulative average speed, then"},
      {13, "the speed of each day's riding. Press a key to go from the first chart to"},
      {14, "the second and again to return to the menu."},
      {16, "Weight and Pulse are line charts of the daily figures only: the weight and"},
      {17, "the pulse recorded with each of the chosen rides."}}},
    {"Lists Maintenance                   page 7",
     {{7, "The Lists option corrects the items of the pick lists: their wording, the"},
      {8, "hot key (the first capital letter of an item, which you type to jump to"},
      {9, "it in the list), or moving an item to the top of its list, which makes it"},
      {10, "the default for new rides. An item that no ride uses may be deleted."},
      {11, "Lists does not add items: new items are added while entering a ride, with"},
      {12, "the \"Add New Option\" entry at the end of every list."},
      {14, "Choose the data type from the Lists menu; the program shows all items of"},
      {15, "that type. Choose one and press Enter. An edit box shows its text: type"},
      {16, "the new wording, or press Enter to keep it unchanged (Esc keeps it too)."},
      {17, "When rides use the item you are then asked whether to make it the top"},
      {18, "item of the list: answer Y or N. The rides keep their values either way,"},
      {19, "and the list file and the ride data file are written back at once."},
      {20, "When no ride uses the item you are offered to delete it instead."}}},
};

// Takes the page number as the reader sees it, 1 to kHelpPages, and does not check it; ShowHelp
// keeps it in that range.
void DrawHelpPage(int page) {
  const HelpPage& p = kPages[page - 1];
  // The frame is filled before the text because pages use different rows: page 1 writes on row 14
  // and page 2 does not. It ends at row 22, so the key line that ShowHelp puts on row 24 survives
  // each page change.
  FillFrame(1, 4, 80, 22, kWhite, kBlue, kBlankFrame);
  PutCentred(5, kWhite, kBlue, p.title);
  // The unit is applied as each line is drawn, so the table holds both wordings and needs no
  // rebuilding. The row test skips the unused slots.
  for (const HelpLine& line : p.lines)
    if (line.row != 0) PutText(3, line.row, kWhite, kBlue, UnitText(line.text, line.kmText));
}

}  // namespace

// Stacks three windows over a cleared screen, at rows 9 to 13, 15 to 19 and 21 to 25, with one
// free row between neighbours. Each text is put in right after its window opens.
void ShowOpeningScreen() {
  ClearBlock(1, 1, 80, 25, kWhite, kBlack);
  OpenGrowingWindow(8, 9, 72, 13, kWhite, kBlue, kDoubleFrame);
  PutCentred(11, kWhite, kBlue, kProgramTitle);
  OpenGrowingWindow(8, 15, 72, 19, kWhite, kGreen, kDoubleFrame);
  PutCentred(17, kWhite, kGreen, kMakersLine);
  OpenGrowingWindow(8, 21, 72, 25, kWhite, kMagenta, kDoubleFrame);
  PutCentred(22, kWhite, kMagenta, kCreditTools);
  PutCentred(23, kWhite, kMagenta, kCreditScreen);
  // The wait has a limit, so the program goes on even if nobody presses a key.
  WaitEventOrTime(30000);
  // One CloseWindow for each window opened above; the count has to follow if a window is added or
  // removed.
  for (int w = 0; w < 3; ++w) CloseWindow();
}

// Unlike the opening screen and About, this one does not close its window, so the farewell is
// still open when the function returns.
void ShowClosingScreen() {
  ShowStandardScreen();
  OpenGrowingWindow(5, 5, 75, 20, kWhite, kBlue, kDoubleFrame);
  PutCentred(10, kWhite, kBlue, "Thank You for using Velomar by Tandrel Software");
  // The pause below does not wait for input, so the farewell is sent to the screen first;
  // otherwise it might not be seen until the pause is over.
  UpdateScreen();
  // The farewell stays up for a moment even if a key is already waiting.
  TheClock().Pause(1000);
  // Only after the pause can an event end the farewell early; without one it ends at the time
  // limit.
  WaitEventOrTime(15000);
}

// Shows the program's credits until an event or the time limit, then closes its one window. The
// text rows, 7 to 20, must stay inside the frame at rows 5 and 22.
void ShowAbout() {
  ShowStandardScreen();
  OpenGrowingWindow(8, 5, 72, 22, kWhite, kBlue, kDoubleFrame);
  PutCentred(7, kWhite, kBlue, kProgramTitle);
  PutCentred(9, kWhite, kBlue, "written & distributed by");
  PutCentred(11, kWhite, kBlue, kMakerAndTown);
  PutCentred(13, kWhite, kBlue, "A ride journal for cyclists: rides, lists, reports and charts");
  // These two lines tell the user where the data is and when it is saved, so they have to change
  // with the file names or the way of saving.
  PutCentred(15, kWhite, kBlue, "Rides are kept in Velomar.dat, the pick lists in *.VM files,");
  PutCentred(16, kWhite, kBlue, "all in the current directory; every change is saved at once.");
  PutCentred(18, kWhite, kBlue, kCreditTools);
  PutCentred(20, kWhite, kBlue, kCreditScreen);
  WaitEventOrTime(14000);
  CloseWindow();
}

// Draws the key line once, then redraws the current page after each key until END, the only way
// out of the loop.
void ShowHelp() {
  ShowStandardScreen();
  // The line is one column short of the row: column 80 keeps the shading.
  PutCentred(24, kWhite, kBlue, " Press PAGEDOWN for the next HELP Screen or PAGEUP for Previous -> END to Quit ");
  // Counts from 1 like the page titles; DrawHelpPage subtracts 1 for the table.
  int page = 1;
  for (;;) {
    DrawHelpPage(page);
    KeyCode key = GetEvent();
    if (key == KeyEnd) return;
    // Paging wraps at both ends. Forwards, page 3 gives 3 % 7 + 1 = 4 and page 7 gives 7 % 7 + 1 =
    // 1; backwards, page 1 goes to 7. The left and right arrows work like the paging keys, and any
    // other key draws the same page again.
    if (key == KeyPgDn || key == KeyRight)
      page = page % kHelpPages + 1;
    else if (key == KeyPgUp || key == KeyLeft)
      page = page == 1 ? kHelpPages : page - 1;
  }
}

}  // namespace velomar
