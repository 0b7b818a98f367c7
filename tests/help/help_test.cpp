// The information screens: help pages, About, opening and closing screens.
#include "help/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/units.h"
#include "core/app.h"
#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

// The tests queue keys on the fixture's console beforehand. A ShowHelp that runs out of keys ends
// in ScriptEnded, which leaves the page it was showing on the screen for the checks.
class HelpTest : public ScreenTest {};

uint8_t Ch(int col, int row) { return CellAt(col, row).ch; }
// Reads the console's own copy of the cells, which still holds a screen as it stood during its
// wait after the windows are closed. Columns and rows count from 1 here and from 0 in the array.
uint8_t ShownCh(const FakeConsole& console, int col, int row) { return console.shown[row - 1][col - 1].ch; }
std::string ShownText(const FakeConsole& console, int col, int row, int length) {
  std::string s;
  for (int c = col; c < col + length; ++c) s += static_cast<char>(ShownCh(console, c, row));
  return s;
}
// The background is the high half of the attribute and the foreground the low half: 0x1F gives
// background 1 and foreground 15.
int ShownBack(const FakeConsole& console, int col, int row) { return console.shown[row - 1][col - 1].attr >> 4; }

// In page order, so the index is the page number less one. The number is part of each title, which
// keeps a title from matching another page.
const char* const kTitles[] = {
    "Velomar HELP                       page 1",  "Ride Data Help                      page 2",
    "Ride Data Help - continued          page 3", "Text Report                         page 4",
    "Text Report - continued             page 5", "Graphics Report                     page 6",
    "Lists Maintenance                   page 7",
};

// The page on the screen, by its title.
int PageShown() {
  for (int p = 1; p <= 7; ++p)
    if (FindOnRow(5, kTitles[p - 1]) != 0) return p;
  // No title was found; 0 equals none of the expected page numbers, so the comparison in the
  // caller fails.
  return 0;
}

TEST_F(HelpTest, PageKeys) {
  // The expected page is the one left when the keys run out. Paging wraps at both ends: eight PgDn
  // from page 1 pass page 7 once, so 1 + 8 - 7 = 2.
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    int page;
  } cases[] = {
      {"starts on page 1", {}, 1},
      {"PgDn", {KeyPgDn}, 2},
      {"Right", {KeyRight, KeyRight}, 3},
      {"PgUp on page 1 shows page 7", {KeyPgUp}, 7},
      {"Left on page 1 shows page 7", {KeyLeft}, 7},
      {"PgDn on page 7 shows page 1", {KeyPgUp, KeyPgDn}, 1},
      {"Right on page 7 shows page 1", {KeyLeft, KeyRight}, 1},
      {"round the pages", {KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn}, 2},
      {"Esc does not leave", {KeyPgDn, KeyEsc}, 2},
      {"other keys and the mouse redraw the page",
       {KeyPgDn, KeyPgDn, KeyHome, KeyUp, KeyDown, KeyEnter, 'q', MouseLeftButton, MouseRightButton, MouseDown},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (KeyCode k : c.keys) console.Key(k);
    // No case queues KeyEnd, the key that leaves the help, so running out of keys is the expected
    // way out. A normal return would mean that some other key had left it.
    EXPECT_THROW(ShowHelp(), ScriptEnded);
    EXPECT_EQ(PageShown(), c.page);
  }
}

TEST_F(HelpTest, EndLeavesFromAnyPage) {
  // Leaves once from page 1 and once from page 6, which two PgUp reach by way of page 7. The Esc
  // before KeyEnd must be consumed without leaving.
  for (auto keys : {std::vector<KeyCode>{KeyEnd}, std::vector<KeyCode>{KeyPgUp, KeyPgUp, KeyEsc, KeyEnd}}) {
    for (KeyCode k : keys) console.Key(k);
    ShowHelp();
    EXPECT_EQ(console.Pending(), 0u);
  }
  // The next call starts on page 1 again.
  EXPECT_THROW(ShowHelp(), ScriptEnded);
  EXPECT_EQ(PageShown(), 1);
}

TEST_F(HelpTest, EveryPageIsDrawnWhole) {
  for (int page = 1; page <= 7; ++page) {
    SCOPED_TRACE(page);
    // A page's lines must not be left over on the next one.
    ShowStandardScreen();
    // Taken before the fill below overwrites it, to compare with the same cell once the help is
    // drawn.
    const Cell shading = CellAt(80, 24);
    // Marks the whole screen with a letter and a background that the page area should not keep, so
    // a cell the help fails to draw shows up by either.
    PaintScreen(1, 1, 80, 25, 12, 4, 'X');
    // Page 1 needs no key, so page 7 takes six. Going through the earlier pages is what gives
    // their text the chance to be left over.
    for (int k = 1; k < page; ++k) console.Key(KeyPgDn);
    EXPECT_THROW(ShowHelp(), ScriptEnded);
    EXPECT_EQ(PageShown(), page);
    // Its title ends with the page number in column 60.
    EXPECT_EQ(Ch(60, 5), '0' + page);
    EXPECT_EQ(Ch(61, 5), ' ');
    // Column 31 is the centred position: the text has 19 characters, and 40 - 19 / 2 is 31 in
    // whole numbers.
    EXPECT_EQ(FindOnRow(1, "Velomar Version 2.2"), 31);
    EXPECT_EQ(TextAt(1, 24, 79), " Press PAGEDOWN for the next HELP Screen or PAGEUP for Previous -> END to Quit ");
    for (int col = 1; col <= 79; ++col) EXPECT_EQ(BackAt(col, 24), 1) << col;
    // The line has 79 characters; the last column of its row stays shaded.
    EXPECT_EQ(CellAt(80, 24), shading);
    // Without this, a blank corner before and after would satisfy the comparison above and prove
    // nothing about the shading.
    EXPECT_NE(CellAt(80, 24).ch, ' ');
    int lines = 0;
    for (int row = 4; row <= 22; ++row) {
      for (int col = 1; col <= 80; ++col) {
        // Asserts rather than expects, so an undrawn page stops at its first bad cell instead of
        // reporting up to 19 * 80 of them.
        ASSERT_NE(Ch(col, row), 'X') << "row " << row;
        ASSERT_EQ(BackAt(col, row), 1) << "row " << row << " col " << col;
        ASSERT_EQ(ForeAt(col, row), 15);
      }
      // The body starts at row 7, below the title. Its text keeps to columns 3-78, and a row
      // counts as a line of text when column 3 is filled, which works because no line is indented.
      if (row >= 7) {
        EXPECT_EQ(TextAt(1, row, 2), "  ");
        if (Ch(3, row) != ' ') ++lines;
        EXPECT_EQ(TextAt(79, row, 2), "  ") << "row " << row << " runs past column 78";
      }
    }
    EXPECT_GE(lines, 5);
    // The rows around the title and below the body stay blank, so body text has rows 7-20 to
    // itself.
    for (int row : {4, 6, 21, 22}) EXPECT_EQ(RowText(row), std::string(80, ' '));
  }
}

// Each page as it reads on the screen from row 7, its lines from column 3; an
// empty line is a blank row, and the blank rows keep the paragraphs apart.
const char* const kPageLines[7] = {
    R"(About Velomar shows the name of the program, its maker and how it was made.






Help shows these screens: brief assistance in using the program.

Exit leaves the program. Every ride and list is already on disk, because
each change is written the moment it is made; all files are closed and the
screen and its colours return to what they were before Velomar started.)",
    R"(Add Ride enters a new ride. The form starts with today's date; pick each
part of the ride from the menu on the left: the date, the distance in miles,
the riding time in hours and minutes, the bike, the starting and ending
locations, the route, the weather and the two attributes you define
yourself. Choose an item from its list, or "Add New Option" to add a new
one. Your weight and pulse are asked for too. Items still shown in red
must be filled in; saVe stores the ride, Quit throws it away.




Edit Ride works the same way, after you choose a stored ride from the list
of rides by date. Quit leaves the ride exactly as it was before.)",
    R"(View Rides shows rides without changing them. First a pick list shows the
stored rides by date; choose one with the arrow keys and Enter. A long
journal is offered about 200 rides at a time: "Earlier Rides" (key E) and
"Later Rides" (key L) page through it. The chosen ride is shown in full.

Delete Ride offers the same pick list of rides by date. The details of the
chosen ride are shown in full, so that you can check it is the ride you
mean to delete, and you are asked to confirm before anything is removed.
A deleted ride is gone from the ride data file at once; the items of the
pick lists are kept, so you can still choose them for other rides.
Answer No when asked, and the ride stays as it is.)",
    R"(The Mileage, Hours, Speed and Weight/Pulse reports list the rides on the
screen, a page at a time, and on request on the printer. Each of them
prints one line per ride with the date of the ride, the bicycle ridden,
the miles and the time of that ride, followed by the figures the report
is about. Before a report starts you choose which rides it covers: all of
them, or only those with chosen attribute values, optionally between a
first and a last ride.

The Mileage report also lists the total miles to date with each ride, or
the total between two dates when you restrict the report to a range of
rides.

The Hours report adds the total riding hours to date, or between the two
dates of the range you chose.)",
    R"(Speed lists the speed of each ride and the average speed to date, or
between two dates when the report covers a range of rides.

Weight/Pulse lists the body weight and the pulse recorded with each ride,
for following your fitness over the season.

All lists the details of each ride: date, bike, start and finish, miles,
time and speed, weight and pulse, route and your own two attributes (not
the weather), three lines per ride on the printer or on the screen.

The selection criteria narrow the range of every report: by attribute
values (a bike, a route, the weather ...) and by a first and last ride.)",
    R"(Each chart graphs one element of the ride data for the rides you select.
Mileage and Hours are two-part charts: first the cumulative figures over
the chosen rides, then, after a key, the figures of each day. Charts need
a terminal that shows colours.

Speed is also a two-part chart: first the cumulative average speed, then
the speed of each day's riding. Press a key to go from the first chart to
the second and again to return to the menu.

Weight and Pulse are line charts of the daily figures only: the weight and
the pulse recorded with each of the chosen rides.)",
    R"(The Lists option corrects the items of the pick lists: their wording, the
hot key (the first capital letter of an item, which you type to jump to
it in the list), or moving an item to the top of its list, which makes it
the default for new rides. An item that no ride uses may be deleted.
Lists does not add items: new items are added while entering a ride, with
the "Add New Option" entry at the end of every list.

Choose the data type from the Lists menu; the program shows all items of
that type. Choose one and press Enter. An edit box shows its text: type
the new wording, or press Enter to keep it unchanged (Esc keeps it too).
When rides use the item you are then asked whether to make it the top
item of the list: answer Y or N. The rides keep their values either way,
and the list file and the ride data file are written back at once.
When no ride uses the item you are offered to delete it instead.)",
};

// Compares the wording and the line breaks of each page with kPageLines, so a change to a help
// text has to be made there too.
TEST_F(HelpTest, EveryPageReadsAsItStandsOnTheScreen) {
  for (int page = 1; page <= 7; ++page) {
    SCOPED_TRACE(page);
    for (int k = 1; k < page; ++k) console.Key(KeyPgDn);
    EXPECT_THROW(ShowHelp(), ScriptEnded);
    std::string shown;
    // Fourteen rows, as many as the longest pages fill; a line more would run into the rows kept
    // blank below.
    for (int row = 7; row <= 20; ++row) {
      std::string line = RowText(row).substr(2);
      // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
      // erased and an empty line remains.
      line.erase(line.find_last_not_of(' ') + 1);
      shown += line + "\n";
    }
    // Drops the blank rows after a short page, and the last line's newline, which the expected
    // texts do not have. Blank rows between paragraphs stay.
    shown.erase(shown.find_last_not_of('\n') + 1);
    EXPECT_EQ(shown, kPageLines[page - 1]);
  }
}

TEST_F(HelpTest, OpeningScreenEndsOnAKeyAndPutsTheScreenBack) {
  // The second key must still be queued afterwards; it would be gone if the screen waited for a
  // key twice.
  console.Keys({'x', 'y'});
  ShowOpeningScreen();
  EXPECT_EQ(console.Pending(), 1u) << "one key consumed";
  EXPECT_EQ(OpenWindowCount(), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
  // What was shown while it waited.
  EXPECT_EQ(ShownCh(console, 8, 9), 201);
  EXPECT_EQ(ShownCh(console, 72, 25), 188);
  EXPECT_NE(ShownText(console, 1, 11, 80).find("Velomar Version 2.2"), std::string::npos);
  EXPECT_NE(ShownText(console, 1, 17, 80).find(kMakersLine), std::string::npos);
  // One row from each of the three windows, which differ in their background colour.
  EXPECT_EQ(ShownBack(console, 40, 11), 1);
  EXPECT_EQ(ShownBack(console, 40, 17), 2);
  EXPECT_EQ(ShownBack(console, 40, 22), 5);
  // These two rows need only hold some text, so their wording can change without touching the
  // test.
  EXPECT_NE(ShownText(console, 10, 22, 60), std::string(60, ' '));
  EXPECT_NE(ShownText(console, 10, 23, 60), std::string(60, ' '));
  // Each window's text stays inside its frame, columns 8-72.
  for (int row : {10, 11, 12, 16, 17, 18, 22, 23, 24}) {
    EXPECT_EQ(ShownCh(console, 8, row), 186) << row;
    EXPECT_EQ(ShownCh(console, 72, row), 186) << row;
    EXPECT_EQ(ShownCh(console, 9, row), ' ') << row;
    EXPECT_EQ(ShownCh(console, 71, row), ' ') << row;
  }
}

TEST_F(HelpTest, MouseEventsDoNotEndTheWaits) {
  struct Screen {
    const char* name;
    void (*show)();
  };
  for (Screen s :
       {Screen{"opening", ShowOpeningScreen}, Screen{"About", ShowAbout}, Screen{"closing", ShowClosingScreen}}) {
    SCOPED_TRACE(s.name);
    // Of the five events the three from the mouse and the 'k' are consumed, which leaves 'z'. Had
    // the first mouse event ended the wait, four would be left.
    console.Keys({MouseLeftButton, MouseRightButton, MouseUp, 'k', 'z'});
    s.show();
    EXPECT_EQ(console.Pending(), 1u) << "the key after the mouse events ended the wait";
    // Takes the 'z' off the queue; otherwise it would end the next screen's wait before that
    // screen's own events are read.
    console.ReadEvent(0);
  }
}

// These screens wait for a limited time, so with an empty queue they return, where ShowHelp would
// end in ScriptEnded.
TEST_F(HelpTest, WithNoKeyTheWaitsRunOut) {
  ShowOpeningScreen();
  EXPECT_EQ(OpenWindowCount(), 0);
  ShowAbout();
  EXPECT_EQ(OpenWindowCount(), 0);
  // Shows that timed waits took place, so the screens did not return simply by skipping the wait.
  EXPECT_GT(console.timedWaits, 0);
}

TEST_F(HelpTest, AboutScreen) {
  console.Key(' ');
  // Fills the screen with a letter first, so the shading found after closing must have been drawn
  // by ShowAbout itself and cannot be left from before.
  PaintScreen(1, 1, 80, 25, 15, 1, 'o');
  ShowAbout();
  EXPECT_EQ(OpenWindowCount(), 0);
  EXPECT_EQ(Ch(8, 5), 177) << "the window is closed over the standard screen";
  EXPECT_EQ(ShownCh(console, 8, 5), 201);
  EXPECT_EQ(ShownCh(console, 72, 22), 188);
  struct Line {
    int row;
    std::string text;
  };
  for (Line l :
       {Line{7, "Velomar Version 2.2"}, Line{9, "written & distributed by"}, Line{11, "Tandrel Software, Millbrook"}}) {
    // The column where centred text starts: 19 characters give 40 - 9 = 31, and 24 give 40 - 12 =
    // 28.
    int col = 40 - static_cast<int>(l.text.size()) / 2;
    EXPECT_EQ(ShownText(console, col, l.row, static_cast<int>(l.text.size())), l.text);
  }
  // The 63 columns from 9 to 71 are the inside of the frame, whose sides stand in columns 8 and
  // 72. These rows must hold some text, the ones in the next loop none.
  for (int row : {13, 15, 16, 18, 20}) EXPECT_NE(ShownText(console, 9, row, 63), std::string(63, ' ')) << row;
  for (int row : {8, 10, 12, 14, 17, 19, 21}) EXPECT_EQ(ShownText(console, 9, row, 63), std::string(63, ' ')) << row;
  // Every line fits inside the frame.
  for (int row = 6; row <= 21; ++row) {
    EXPECT_EQ(ShownCh(console, 8, row), 186) << row;
    EXPECT_EQ(ShownCh(console, 72, row), 186) << row;
  }
  EXPECT_EQ(ShownBack(console, 40, 9), 1);
  // Row 9, column 40 again, counted from 0; the low four bits are the foreground.
  EXPECT_EQ(console.shown[8][39].attr & 15, 15);
}

TEST_F(HelpTest, ClosingScreenPausesThenWaitsAndStaysUp) {
  // Opens a window of the closing screen's size just to measure how long its growing pauses. The
  // check below can then ask for exactly 1000 more without fixing the length of the animation.
  OpenGrowingWindow(5, 5, 75, 20, 15, 1, 2);
  CloseWindow();
  const int growing = clock.paused;
  // Starts the count again, so that what follows is the closing screen's pause alone.
  clock.paused = 0;
  console.Key(' ');
  ShowClosingScreen();
  EXPECT_EQ(clock.paused, growing + 1000);
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_EQ(OpenWindowCount(), 1) << "left for the text screen's restore";
  const std::string thanks = "Thank You for using Velomar by Tandrel Software";
  // The message has 47 characters, so it starts in column 40 - 23 = 17. The window is still open,
  // so the screen itself can be read here instead of the console's copy.
  EXPECT_EQ(FindOnRow(10, thanks), 40 - static_cast<int>(thanks.size()) / 2);
  EXPECT_EQ(BackAt(40, 10), 1);
  EXPECT_EQ(Ch(5, 5), 201);
  EXPECT_EQ(Ch(75, 20), 188);
  EXPECT_EQ(FindOnRow(1, "Velomar Version 2.2"), 31);
  // A cell below the window, to show that the standard screen is drawn around it.
  EXPECT_EQ(Ch(2, 22), 177);
}

// The All report leaves the weather out and is not one line per ride: the
// help must not promise otherwise.
TEST_F(HelpTest, ReportPagesDescribeTheReportsAsTheyAre) {
  console.Keys({KeyPgDn, KeyPgDn, KeyPgDn});
  EXPECT_THROW(ShowHelp(), ScriptEnded);
  ASSERT_EQ(PageShown(), 4);
  // FindOnRow gives 0 for text it does not find. Row 7 opens the list of reports that the page
  // describes as printing one line per ride.
  EXPECT_EQ(FindOnRow(7, "All"), 0) << "All prints three lines per ride";
  // Four keys and not one, because each call of ShowHelp starts on page 1 again.
  console.Keys({KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn});
  EXPECT_THROW(ShowHelp(), ScriptEnded);
  ASSERT_EQ(PageShown(), 5);
  std::string all;
  // The paragraph about All takes the seventh to ninth body lines of page 5, which are rows 13-15.
  // Lines added above it would move these rows.
  for (int row = 13; row <= 15; ++row) all += RowText(row);
  ASSERT_NE(all.find("All "), std::string::npos);
  EXPECT_NE(all.find("not"), std::string::npos);
  EXPECT_NE(all.find("the weather)"), std::string::npos) << "the weather is named only as left out";
}

// In kilometres no page names miles, each that named them names kilometres,
// and every line still ends before the last column.
TEST_F(HelpTest, InKilometresThePagesNameKilometres) {
  // Set before the help is shown; the loop then goes through the pages as the other tests do, but
  // with distances in kilometres.
  displaySettings.unit = DistanceUnit::Km;
  for (int page = 1; page <= 7; ++page) {
    SCOPED_TRACE(page);
    for (int k = 1; k < page; ++k) console.Key(KeyPgDn);
    EXPECT_THROW(ShowHelp(), ScriptEnded);
    ASSERT_EQ(PageShown(), page);
    std::string text;
    for (int row = 6; row <= 21; ++row) {
      std::string line = RowText(row);
      // Index 79 is column 80 alone, so a rewrapped line that reaches the edge fails here.
      EXPECT_EQ(line.substr(79), " ") << line;
      // Lower case lets one search find a word at the start of a sentence as well as inside it,
      // such as Mileage and mileage.
      std::transform(line.begin(), line.end(), line.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
      text += line + "\n";
    }
    EXPECT_EQ(text.find("mile"), std::string::npos) << text;
    EXPECT_EQ(text.find("mph"), std::string::npos) << text;
    // The pages whose text in miles speaks of miles or mileage; pages 1, 3 and 7 do not.
    const bool namesDistance = page == 2 || page == 4 || page == 5 || page == 6;
    // Checks both directions: these four pages must name the unit and the other three must not.
    // The space before km keeps letters inside a longer word from counting.
    EXPECT_EQ(text.find(" km") != std::string::npos || text.find("kilometres") != std::string::npos, namesDistance)
        << text;
  }
  // Page 4 keeps its sentences whole across the rewrapped lines.
  console.Keys({KeyPgDn, KeyPgDn, KeyPgDn});
  EXPECT_THROW(ShowHelp(), ScriptEnded);
  EXPECT_EQ(TextAt(3, 15, 71), "The Kilometres report also lists the total kilometres to date with each");
  EXPECT_EQ(TextAt(3, 16, 70), "ride, or the total between two dates when you restrict the report to a");
  // The blank after the full stop is part of the check: the sentence ends there, with nothing left
  // over from the wrapping.
  EXPECT_EQ(TextAt(3, 17, 16), "range of rides. ");
}

}  // namespace

}  // namespace velomar
