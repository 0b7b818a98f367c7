// The application core: the standard screen, the report and chart checks,
// start-up, the main loop and the way out.
#include "core/app.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "base/units.h"
#include "core/lists.h"
#include "core/rides.h"
#include "help/help.h"
#include "main_menu.h"
#include "platform/graphics.h"
#include "screen/screen.h"
#include "support/fixtures.h"

namespace velomar {

namespace {

uint8_t Ch(int col, int row) { return CellAt(col, row).ch; }

// Where a centred notice of this text shows its text.
int NoticeTextColumn(const std::string& text) { return 40 - static_cast<int>(text.size()) / 2 + 1; }

const std::string kNoRides = "    No rides currently stored in the Velomar Data file    ";
const std::string kIncomplete = "    At least one item not yet entered in one of the data fields    ";
const std::string kUseAddNew = "    Use the ADD NEW ITEM selection in the ADD RIDE option.    ";
const std::string kNoEga = " You do not have an EGA or VGA equipped system ";

class AppTest : public DataTest {
 protected:
  void StoreOneRide() {
    RideRecord* ride = AllocateRide();
    ASSERT_NE(ride, nullptr);
    ride->prevRide = ride->nextRide = nullptr;
    firstRide = lastRide = ride;
  }
  void FillLists(int incompleteKind = 0) {
    for (int kind = Bike; kind <= User2; ++kind) attributeLists[kind].listCount = kind == incompleteKind ? 1 : 2;
  }
};

TEST_F(AppTest, StandardScreen) {
  ShowStandardScreen();
  EXPECT_EQ(FindOnRow(1, "Velomar Version 2.2"), 31);
  EXPECT_EQ(BackAt(1, 1), 4);
  EXPECT_EQ(ForeAt(31, 1), 15);
  EXPECT_EQ(Ch(1, 1), ' ');
  for (int row : {2, 13, 24}) {
    EXPECT_EQ(Ch(1, row), 177);
    EXPECT_EQ(Ch(80, row), 177);
    EXPECT_EQ(ForeAt(40, row), 15);
    EXPECT_EQ(BackAt(40, row), 1);
  }
  const std::string makers = kMakersLine;
  EXPECT_FALSE(makers.empty());
  EXPECT_EQ(FindOnRow(25, makers), 40 - static_cast<int>(makers.size()) / 2);
  EXPECT_EQ(Ch(1, 25), ' ');
  EXPECT_EQ(BackAt(1, 25), 1);
}

TEST_F(AppTest, CentredNoticeStandsOnRow12InWhiteOnRed) {
  console.Key('x');
  ShowCentredNotice(kNoRides);
  EXPECT_EQ(console.Pending(), 0u);
  // Seen while it waits for its key.
  EXPECT_THROW(ShowCentredNotice(kNoRides), ScriptEnded);
  int col = NoticeTextColumn(kNoRides);
  EXPECT_EQ(TextAt(col, 13, static_cast<int>(kNoRides.size())), kNoRides);
  EXPECT_EQ(ForeAt(col, 13), 15);
  EXPECT_EQ(BackAt(col, 13), 4);
  EXPECT_EQ(Ch(col - 1, 12), 201) << "double frame";
}

// What a check shows: the notices in order (each is read while it waits for
// its key), and the check's answer.
struct CheckCase {
  const char* name;
  bool rides;
  int incompleteList;  // 0: every list has an item
  bool colours;        // an EGA or VGA adapter
  bool report;         // ReportCheck, else ChartCheck
  std::vector<std::string> notices;
  bool result;
};

class CheckTest : public AppTest {};

TEST_F(CheckTest, ReportAndChartChecks) {
  const CheckCase cases[] = {
      {"report, no rides", false, 0, true, true, {kNoRides}, false},
      {"report, no rides and a list empty", false, 3, true, true, {kNoRides}, false},
      {"report, a list empty", true, 7, true, true, {kIncomplete, kUseAddNew}, false},
      {"report runs", true, 0, true, true, {}, true},
      {"report runs without EGA", true, 0, false, true, {}, true},
      {"chart, no rides before the adapter", false, 0, false, false, {kNoRides}, false},
      {"chart, no adapter though a list is empty", true, 1, false, false, {kNoEga}, false},
      {"chart, a list empty", true, 1, true, false, {kIncomplete, kUseAddNew}, false},
      {"chart runs", true, 0, true, false, {}, true},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreeAllRides();
    if (c.rides) StoreOneRide();
    FillLists(c.incompleteList);
    // Each notice in turn: run the check with one key fewer than it needs.
    for (size_t shown = 0; shown <= c.notices.size(); ++shown) {
      FakeConsole adapter(c.colours);
      SetConsole(&adapter);
      for (size_t k = 0; k < shown; ++k) adapter.Key(' ');
      if (shown < c.notices.size()) {
        EXPECT_THROW(c.report ? ReportCheck() : ChartCheck(), ScriptEnded);
        const std::string& text = c.notices[shown];
        int col = text == kNoEga ? 14 : NoticeTextColumn(text);
        int row = text == kNoEga ? 14 : 13;
        EXPECT_EQ(TextAt(col, row, static_cast<int>(text.size())), text);
        EXPECT_EQ(ForeAt(col, row), text == kNoEga ? 4 : 15);
        EXPECT_EQ(BackAt(col, row), text == kNoEga ? 7 : 4);
        EXPECT_EQ(FindOnRow(1, "Velomar Version 2.2"), 31) << "on the standard screen";
      } else {
        EXPECT_EQ(c.report ? ReportCheck() : ChartCheck(), c.result);
        EXPECT_EQ(adapter.Pending(), 0u);
      }
      SetConsole(&console);
    }
  }
}

// ---- the command table ---------------------------------------------------------

std::string ran;

constexpr MenuCommand kSmallMenu[] = {
    {"\\First"},
    {"One", [] { return ran += '1', true; }},
    {"Two", [] { return ran += '2', true; }},
    {"Quit", [] { return ran += 'q', false; }},
    {"\\Second"},
    {"Three", [] { return ran += '3', true; }},
    {"Nothing"},
};

TEST(MenuTable, AChoiceNamesThePickAtItsPlace) {
  struct Case {
    int mainPick, subPick;
    const char* text;  // nullptr: no pick
  } cases[] = {
      // Left with Esc (mainPick 0), a title alone, beyond a pull-down, beyond the bar.
      {1, 1, "One"},   {1, 3, "Quit"},  {2, 1, "Three"}, {2, 2, "Nothing"}, {0, 2, nullptr},
      {1, 0, nullptr}, {1, 4, nullptr}, {2, 3, nullptr}, {3, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mainPick << "," << c.subPick);
    const MenuChoice choice{static_cast<uint8_t>(c.mainPick), static_cast<uint8_t>(c.subPick)};
    const MenuCommand* pick = ChosenCommand(kSmallMenu, choice);
    if (c.text == nullptr) {
      EXPECT_EQ(pick, nullptr);
    } else {
      ASSERT_NE(pick, nullptr);
      EXPECT_STREQ(pick->text, c.text);
    }
  }
}

TEST(MenuTable, ATableTooLongForTheMenuBarIsADefinitionError) {
  std::vector<MenuCommand> lines;
  for (int m = 0; m < 6; ++m) {
    lines.push_back({"\\Main"});
    for (int s = 0; s < 10; ++s) lines.push_back({"Sub"});
  }
  MenuDefinition definition;
  FillMainMenu(definition, lines);
  EXPECT_EQ(definition[kMenuDefinitionEntries - 1], "Sub");
  try {
    MenuChoice choice;
    MenuBar(definition, choice);
    ADD_FAILURE() << "the menu was shown";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, kExitMenuError);
    EXPECT_EQ(e.message, "No end of menu indicator found");
  }
}

// Inside a pull-down a letter may be shared ("User Def. #1" and "#2"): the
// first pick of that letter takes it. On the bar each letter opens one menu.
TEST(MenuTable, EveryPickOfTheProgramHasACommandAndAHotLetter) {
  std::string bar;
  for (const MenuCommand& line : kMainMenu) {
    const char hot = HotLetter(line.text);
    ASSERT_NE(hot, 0) << line.text;
    if (line.text[0] == '\\') {
      EXPECT_EQ(line.run, nullptr) << line.text;
      EXPECT_EQ(bar.find(hot), std::string::npos) << line.text;
      bar += hot;
    } else {
      EXPECT_NE(line.run, nullptr) << line.text;
    }
  }
}

// ---- the main loop -----------------------------------------------------------

// A text of the program's menu as it reads: no leading '\\', no padding.
std::string Plain(const char* text) {
  std::string s = text[0] == '\\' ? text + 1 : text;
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The pick a choice of the program's menu reached, as "pull-down: pick", or
// "Esc" for a choice left with Esc.
std::string PickReached(const MenuChoice& choice) {
  const MenuCommand* pick = ChosenCommand(kMainMenu, choice);
  if (pick == nullptr) return choice.mainPick == 0 ? "Esc" : "no pick";
  std::string pullDown;
  for (const MenuCommand& line : kMainMenu) {
    if (line.text[0] == '\\') pullDown = Plain(line.text);
    if (&line == pick) break;
  }
  return pullDown + ": " + Plain(pick->text);
}

// Every pick the keys reached, in turn; the loop ends at Exit.
std::vector<std::string> reached;

bool RecordingDispatch(const MenuChoice& choice) {
  reached.push_back(PickReached(choice));
  return reached.back() != "Velomar: Exit";
}

// The bar's titles as row 2 reads, and the open pull-down's picks top down
// from row 4, in the column right of the highlight's pointer.
std::vector<std::string> BarShown() {
  std::vector<std::string> titles;
  std::string row = RowText(2), title;
  for (size_t i = 0; i <= row.size(); ++i) {
    const bool text = i < row.size() && row[i] >= ' ' && row[i] <= '~' && !(row[i] == ' ' && row[i + 1] == ' ');
    if (text) {
      title += row[i];
    } else {
      if (!Plain(title.c_str()).empty()) titles.push_back(Plain(title.c_str()));
      title.clear();
    }
  }
  return titles;
}

std::vector<std::string> PullDownShown() {
  std::vector<std::string> picks;
  int col = 0;
  for (int row = 4; row <= 23 && col == 0; ++row)
    for (int c = 1; c < 80 && col == 0; ++c)
      if (CellAt(c, row).ch == 16) col = c + 1;
  for (int row = 4; col != 0 && row <= 23 && std::isalpha(CellAt(col, row).ch); ++row) {
    std::string pick;
    for (int c = col; c <= 80 && CellAt(c, row).ch >= ' ' && CellAt(c, row).ch <= '~'; ++c)
      pick += static_cast<char>(CellAt(c, row).ch);
    picks.push_back(Plain(pick.c_str()));
  }
  return picks;
}

class MainLoopTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    reached.clear();
  }
  // The screen while the bar waits, after the keys.
  void ShowBar(std::initializer_list<KeyCode> keys) {
    console.Keys(keys);
    EXPECT_THROW(RunMainLoop(kMainMenu, RecordingDispatch), ScriptEnded);
  }
};

const std::vector<std::string> kBarTitles = {"Velomar", "ride Data", "Text Reports", "Graphic Reports", "Lists"};

struct PullDown {
  KeyCode hotLetter;
  std::vector<std::string> picks;
};
const PullDown kPullDowns[] = {
    {'v', {"About Velomar", "Help", "Exit"}},
    {'d', {"Add Ride", "Edit Ride", "View Rides", "Delete Ride"}},
    {'t', {"Mileage", "Hours", "Speed", "Weight/Pulse", "All"}},
    {'g', {"Mileage", "Hours", "Speed", "Weight", "Pulse"}},
    {'l', {"Bike", "Start Location", "Finish Location", "Route", "Weather", "User Def. #1", "User Def. #2"}},
};

// Each title's hot letter opens its pull-down; Right from the last wraps to
// the first, so the bar holds these five and no more.
TEST_F(MainLoopTest, TheBarOpensEachPullDownAtItsHotLetter) {
  for (const PullDown& p : kPullDowns) {
    SCOPED_TRACE(p.picks[0]);
    ShowBar({p.hotLetter});
    EXPECT_EQ(BarShown(), kBarTitles) << ScreenDump();
    EXPECT_EQ(PullDownShown(), p.picks) << ScreenDump();
  }
  ShowBar({'l', KeyRight});
  EXPECT_EQ(PullDownShown(), kPullDowns[0].picks);
  EXPECT_TRUE(reached.empty());
}

// The loop keeps its menu between runs: a shorter table after the program's
// shows its own bar, nothing of the longer one left over.
TEST_F(MainLoopTest, AShorterTableAfterTheProgramsShowsOnlyItsOwnBar) {
  ShowBar({'l'});
  console.Keys({'s', KeyRight, KeyRight});
  EXPECT_THROW(RunMainLoop(kSmallMenu), ScriptEnded);
  EXPECT_EQ(BarShown(), (std::vector<std::string>{"First", "Second"})) << ScreenDump();
  EXPECT_EQ(PullDownShown(), (std::vector<std::string>{"Three", "Nothing"})) << ScreenDump();
}

// In kilometres the two Mileage picks read kiloMetres, with the same hot
// letter and the same width; nothing else of the bar changes.
TEST_F(MainLoopTest, InKilometresTheMileagePicksReadKiloMetres) {
  for (const PullDown& p : kPullDowns) {
    SCOPED_TRACE(p.picks[0]);
    displaySettings.unit = DistanceUnit::Miles;
    ShowBar({p.hotLetter});
    std::vector<std::string> miles;
    for (int row = 1; row <= 25; ++row) miles.push_back(RowText(row));
    displaySettings.unit = DistanceUnit::Km;
    ShowBar({p.hotLetter});
    std::vector<std::string> km;
    for (int row = 1; row <= 25; ++row) km.push_back(RowText(row));
    if (p.picks[0] == "Mileage") {
      const size_t at = miles[3].find("Mileage   ");
      ASSERT_NE(at, std::string::npos);
      miles[3].replace(at, 10, "kiloMetres");
    }
    EXPECT_EQ(km, miles) << ScreenDump();
  }
  ShowBar({'t', 'm'});
  ShowBar({'g', 'm'});
  EXPECT_EQ(reached, (std::vector<std::string>{"Text Reports: Mileage", "Graphic Reports: Mileage"}));
}

TEST_F(MainLoopTest, ExitEndsTheLoop) {
  console.Keys({'v', 'e'});
  RunMainLoop(kMainMenu, RecordingDispatch);
  EXPECT_EQ(reached, (std::vector<std::string>{"Velomar: Exit"}));
  // And so it does with the program's own commands.
  console.Keys({'v', 'e'});
  RunMainLoop(kMainMenu);
  EXPECT_EQ(console.Pending(), 0u);
}

TEST_F(MainLoopTest, FirstPassShowsTheBarWithNoPullDownOverTheBackground) {
  menuEscLeaves = true;
  menuRestoreScreen = false;
  EXPECT_THROW(RunMainLoop(kMainMenu, RecordingDispatch), ScriptEnded);
  EXPECT_FALSE(menuEscLeaves);
  EXPECT_TRUE(menuRestoreScreen);
  EXPECT_EQ(BarShown(), kBarTitles);
  EXPECT_EQ(Ch(71, 1), 177) << "row 1 right of the bar is background, no title";
  EXPECT_EQ(Ch(2, 4), 177) << "no pull-down open";
  EXPECT_EQ(Ch(40, 24), 177);
  EXPECT_EQ(BackAt(40, 24), 1);
  EXPECT_EQ(FindOnRow(25, kMakersLine), 40 - static_cast<int>(std::string(kMakersLine).size()) / 2);
  EXPECT_TRUE(reached.empty());
}

TEST_F(MainLoopTest, EscTwiceRunsNothingAndTheNextPassOpensTheFirstPullDown) {
  // Into the Text Reports pull-down, to its third item, then Esc twice.
  ShowBar({'t', KeyDown, KeyDown, KeyEsc, KeyEsc});
  EXPECT_EQ(reached, (std::vector<std::string>{"Esc"}));
  // The next pass: the first title highlighted, its pull-down open at the
  // third pick, which Enter takes.
  EXPECT_EQ(BackAt(FindOnRow(2, " Velomar "), 2), menuBarHiBack);
  EXPECT_EQ(PullDownShown(), kPullDowns[0].picks);
  EXPECT_EQ(CellAt(FindOnRow(6, "Exit") - 1, 6).ch, 16);
  reached.clear();
  console.Keys({'t', KeyDown, KeyDown, KeyEsc, KeyEsc, KeyEnter});
  RunMainLoop(kMainMenu, RecordingDispatch);
  EXPECT_EQ(reached, (std::vector<std::string>{"Esc", "Velomar: Exit"}));
}

TEST_F(MainLoopTest, AfterEscFromALongerPullDownTheFirstItemIsHighlighted) {
  console.Keys({'l', KeyEnd, KeyEsc, KeyEsc, KeyEnter, 'e'});
  RunMainLoop(kMainMenu, RecordingDispatch);
  EXPECT_EQ(reached, (std::vector<std::string>{"Esc", "Velomar: About Velomar", "Velomar: Exit"}));
}

TEST_F(MainLoopTest, AfterACommandTheSamePullDownOpensAgain) {
  console.Keys({'g', KeyDown, KeyEnter, KeyDown, KeyEnter, KeyHome, KeyLeft, KeyLeft, KeyLeft, 'e'});
  RunMainLoop(kMainMenu, RecordingDispatch);
  EXPECT_EQ(reached, (std::vector<std::string>{"Graphic Reports: Hours", "Graphic Reports: Speed", "Velomar: Exit"}));
}

TEST_F(MainLoopTest, TheScreenIsRepaintedOnEveryPass) {
  static bool scribbled;
  scribbled = false;
  auto dispatch = [](const MenuChoice& choice) {
    if (!scribbled) {
      PutText(1, 24, 12, 0, "a command left this behind");
      scribbled = true;
    }
    return !(choice.mainPick == 1 && choice.subPick == 3);
  };
  console.Keys({'v', 'a'});
  EXPECT_THROW(RunMainLoop(kMainMenu, dispatch), ScriptEnded);
  EXPECT_EQ(Ch(1, 24), 177);
}

TEST_F(MainLoopTest, EachChoiceRunsItsCommandUntilOneEndsTheLoop) {
  ran.clear();
  // One, Two, Esc twice (nothing), the Second pull-down's Nothing and Three, then Quit.
  console.Keys({'f', 'o', 't', KeyEsc, KeyEsc, KeyEsc, 's', 'n', 't', KeyEsc, KeyLeft, KeyEnter, 'q'});
  RunMainLoop(kSmallMenu);
  EXPECT_EQ(ran, "123q");
  EXPECT_EQ(console.Pending(), 0u);
}

// ---- start-up and the way out --------------------------------------------------

TEST_F(AppTest, StartUpPreparesTheRunAndReadsTheFiles) {
  sharedAnswer = true;
  menuFore = 9;
  for (auto& name : listFileNames) name.clear();
  console.Key(' ');  // past the opening screen
  StartUp(ShowOpeningScreen);
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_FALSE(sharedAnswer);
  EXPECT_EQ(
      std::vector<int>({menuFore, menuBack, menuHotFore, menuBarHiBack, menuHiFore, menuSubHiBack, menuFrameFore}),
      std::vector<int>({3, 0, 14, 3, 0, 3, 15}));
  EXPECT_EQ(horizontalMouseSensitivity, 4);
  EXPECT_EQ(listFileNames[Bike], "Bike.VM");
  EXPECT_EQ(listFileNames[User2], "User2.VM");
  for (const char* name : {"Bike.VM", "Starts.VM", "Finishes.VM", "Routes.VM", "Weather.VM", "User1.VM", "User2.VM"})
    EXPECT_TRUE(FileExists(name)) << name;
  EXPECT_EQ(attributeLists[Weather].listCount, 1);
  EXPECT_EQ(firstRide, nullptr);
  EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(AppTest, GraphicsRegistrationFailuresEndWithCodes1And2BeforeAnyFileIsRead) {
  struct Case {
    bool driver, font;
    int code;
  };
  for (Case c : {Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 1}}) {
    SCOPED_TRACE(c.code);
    FailGraphicsRegistration(c.driver, c.font);
    console.Key(' ');
    try {
      StartUp(ShowOpeningScreen);
      ADD_FAILURE() << "started";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.message, "");
    }
    FailGraphicsRegistration(false, false);
    EXPECT_FALSE(FileExists("Bike.VM"));
  }
}

TEST_F(AppTest, ShutDownShowsTheClosingScreenAndRestoresTheTerminal) {
  // What the growing window itself waits, to tell it from the closing pause.
  OpenGrowingWindow(5, 5, 75, 20, 15, 1, 2);
  CloseWindow();
  const int growing = clock.paused;
  clock.paused = 0;
  console.Key(' ');
  ShutDown(ShowClosingScreen);
  EXPECT_EQ(clock.paused, growing + 1000);
  EXPECT_EQ(console.Pending(), 0u);
  EXPECT_GE(console.restored, 1);
}

}  // namespace

}  // namespace velomar
