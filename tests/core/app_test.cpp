// The application core: the standard screen, the report and chart checks,
// start-up, the main loop and the way out.
#include "core/app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// ---- the program's menu ------------------------------------------------------

TEST_F(AppTest, MainMenuDefinition) {
  MenuDefinition definition;
  definition[40] = "left over";
  FillMainMenu(definition, kMainMenu);
  EXPECT_EQ(definition[0], "\\ Velomar ");
  EXPECT_EQ(definition[4], "\\ ride Data ");
  EXPECT_EQ(definition[21], "\\Lists");
  EXPECT_EQ(definition[24], "Finish Location");
  EXPECT_EQ(definition[28], "User Def. #2   ");
  EXPECT_EQ(definition[29], "\\\\");
  for (int e = 30; e < kMenuDefinitionEntries; ++e) EXPECT_TRUE(definition[e].empty()) << e;
  std::string hot;
  for (int e = 0; e < 29; ++e)
    if (definition[e][0] == '\\') hot += HotLetter(definition[e]);
  EXPECT_EQ(hot, "VDTGL");
}

// In kilometres the two Mileage picks read kiloMetres, with the same hot
// letter and the same width; nothing else of the bar changes.
TEST_F(AppTest, MainMenuInKilometres) {
  MenuDefinition miles, km;
  FillMainMenu(miles, kMainMenu);
  displaySettings.unit = DistanceUnit::Km;
  FillMainMenu(km, kMainMenu);
  std::vector<int> changed;
  for (int e = 0; e < kMenuDefinitionEntries; ++e) {
    if (km[e] == miles[e]) continue;
    changed.push_back(e);
    EXPECT_EQ(miles[e], "Mileage       ");
    EXPECT_EQ(km[e], "kiloMetres    ");
    EXPECT_EQ(HotLetter(km[e]), HotLetter(miles[e]));
  }
  EXPECT_EQ(changed, (std::vector<int>{10, 16}));  // under Text Reports and Graphic Reports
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
    EXPECT_EQ(e.code, kMenuErrorExitCode);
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
  const MenuCommand* exit = ChosenCommand(kMainMenu, MenuChoice{1, 3});
  ASSERT_NE(exit, nullptr);
  EXPECT_FALSE(exit->run()) << "Exit ends the loop";
}

// ---- the main loop -----------------------------------------------------------

std::vector<std::pair<int, int>> dispatched;

bool RecordingDispatch(const MenuChoice& choice) {
  dispatched.emplace_back(choice.mainPick, choice.subPick);
  return !(choice.mainPick == 1 && choice.subPick == 3);
}

class MainLoopTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    dispatched.clear();
  }
};

TEST_F(MainLoopTest, ExitEndsTheLoop) {
  console.Keys({'v', 'e'});
  RunMainLoop(kMainMenu, RecordingDispatch);
  EXPECT_EQ(dispatched, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST_F(MainLoopTest, FirstPassShowsTheBarWithNoPullDownOverTheBackground) {
  menuEscLeaves = true;
  menuRestoreScreen = false;
  EXPECT_THROW(RunMainLoop(kMainMenu, RecordingDispatch), ScriptEnded);
  EXPECT_FALSE(menuEscLeaves);
  EXPECT_TRUE(menuRestoreScreen);
  EXPECT_EQ(TextAt(4, 2, 9), " Velomar ");
  EXPECT_EQ(Ch(71, 1), 177) << "row 1 right of the bar is background, no title";
  EXPECT_EQ(Ch(2, 4), 177) << "no pull-down open";
  EXPECT_EQ(Ch(40, 24), 177);
  EXPECT_EQ(BackAt(40, 24), 1);
  EXPECT_EQ(FindOnRow(25, kMakersLine), 40 - static_cast<int>(std::string(kMakersLine).size()) / 2);
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(MainLoopTest, EscTwiceRunsNothingAndTheNextPassOpensTheFirstPullDown) {
  // Into the Text Reports pull-down, to its third item, then Esc twice.
  console.Keys({'t', KeyDown, KeyDown, KeyEsc, KeyEsc});
  EXPECT_THROW(RunMainLoop(kMainMenu, RecordingDispatch), ScriptEnded);
  EXPECT_EQ(dispatched, (std::vector<std::pair<int, int>>{{0, 3}}));
  // The next pass: first main pick, its pull-down open at item 3 (Exit).
  EXPECT_EQ(BackAt(4, 2), menuBarHiBack);
  EXPECT_EQ(Ch(3, 6), 16);
  EXPECT_EQ(TextAt(4, 6, 4), "Exit");
  EXPECT_EQ(mainMenuChoice.mainPick, 0);
  EXPECT_EQ(mainMenuChoice.subPick, 3);
}

TEST_F(MainLoopTest, AfterEscFromALongerPullDownTheFirstItemIsHighlighted) {
  console.Keys({'l', KeyEnd, KeyEsc, KeyEsc, KeyEnter, 'e'});
  RunMainLoop(kMainMenu, RecordingDispatch);
  EXPECT_EQ(dispatched, (std::vector<std::pair<int, int>>{{0, 7}, {1, 1}, {1, 3}}));
}

TEST_F(MainLoopTest, AfterACommandTheSamePullDownOpensAgain) {
  console.Keys({'g', KeyDown, KeyEnter, KeyDown, KeyEnter, KeyHome, KeyLeft, KeyLeft, KeyLeft, 'e'});
  RunMainLoop(kMainMenu, RecordingDispatch);
  EXPECT_EQ(dispatched, (std::vector<std::pair<int, int>>{{4, 2}, {4, 3}, {1, 3}}));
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
