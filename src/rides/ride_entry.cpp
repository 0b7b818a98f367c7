// The ride entry form: a summary of currentRide beside the option menu, one
// screen per value, and the pick lists through which new list items are added.
#include "rides/ride_entry.h"

#include <algorithm>
#include <array>

#include "base/dates.h"
#include "base/real6.h"
#include "base/units.h"
#include "core/app.h"
#include "core/journal.h"
#include "core/rides.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "widgets/entry_form.h"
#include "widgets/option_menu.h"
#include "widgets/pick_list.h"
#include "widgets/prompts.h"

namespace velomar {

namespace {

enum RideOption : int16_t {
  OptionDate = 1,
  OptionBike,
  OptionMiles,
  OptionTime,
  OptionStart,
  OptionFinish,
  OptionRoute,
  OptionWeather,
  OptionUser1,
  OptionUser2,
  OptionWeight,
  OptionPulse,
  OptionSave,
  OptionQuit,
};

const std::array<const char*, 14> kOptionTexts = {
    "  Date            ", "  Bike            ", "  Miles           ", "  Time            ", "  Start Location  ",
    "  Ending Location ", "  Route           ", "  Weather         ", "  User Defined 1  ", "  user deFined 2  ",
    "  weiGht          ", "  Pulse           ", "  saVe            ", "  Quit            ",
};

const std::array<const char*, 16> kInstructions = {
    "      IMPORTANT",
    "The program will not",
    "allow saving the ride",
    "data for this ride as",
    "long as any data items",
    "are highlighted in red",
    "",
    "If any items show the",
    "phrase ADD NEW ITEM,",
    "then you have not yet",
    "defined a default",
    "value for this type of",
    "item.",
    "",
    "Arrow up and down then",
    "press ENTER to select.",
};

// One summary row per list attribute, in the rows of the menu options that edit them.
struct AttributeRow {
  int row;
  ListKind kind;
  const char* marker;
  const char* title;
};

const std::array<AttributeRow, 7> kAttributeRows = {{
    {9, Bike, " Please Define Bike  ", "Select Bike"},
    {12, Start, " Define Start Loc.   ", "Start Loc."},
    {13, Finish, " Define Finish Loc.  ", "Finish Loc."},
    {14, Route, " Define Ride Route   ", "Route"},
    {15, Weather, " Define Weather Cond.", "Weather"},
    {16, User1, " Define User Item #1 ", "User1"},
    {17, User2, " Define User Item #2 ", "User2"},
}};

const AttributeRow& RowOfOption(int16_t option) {
  switch (option) {
    case OptionBike: return kAttributeRows[0];
    case OptionStart: return kAttributeRows[1];
    case OptionFinish: return kAttributeRows[2];
    case OptionRoute: return kAttributeRows[3];
    case OptionWeather: return kAttributeRows[4];
    case OptionUser1: return kAttributeRows[5];
    default: return kAttributeRows[6];
  }
}

// The summary's black column ends at column 50; a value from a damaged file,
// a distance of 1.7e38 say, must not run on into the instruction window.
constexpr int kSummaryWidth = 21;

void PutDefined(int row, const std::string& text) { PutText(30, row, kWhite, kBlack, text.substr(0, kSummaryWidth)); }
void PutMissing(int row, const std::string& marker) { PutText(29, row, kWhite, kRed, marker); }

double RideHours(const RideRecord& ride) { return ride.hours + ride.minutes / 60.0; }

void BuildOptionMenu(MenuRecord& menu) {
  InitMenu(menu);
  menu.title = "Ride Info Input";
  menu.topic = "Select Option";
  for (size_t i = 0; i < kOptionTexts.size(); ++i) menu.items[i] = kOptionTexts[i];
  // Its hot letter stays M in kilometres.
  menu.items[OptionMiles - 1] = UnitText(kOptionTexts[OptionMiles - 1], "  kiloMetres      ");
  menu.itemCount = static_cast<int16_t>(kOptionTexts.size());
  menu.columns = 1;
  menu.markStyle = MarkHotLetter;
  menu.menuColumn = 3;
  menu.menuRow = 3;
  menu.frameStyle = kBarFrame;
  menu.gap = 1;
  menu.hiFore = kYellow;
  menu.hiBack = kBrown;
  menu.fore = kLightGrey;
  menu.back = kBlue;
  menu.frameFore = kYellow;
  menu.allowEsc = true;
}

void ShowSummary(const RideRecord& ride) {
  PutDefined(8, DayNumberToText(ride.rideDate, RideDateFormat()));

  for (const AttributeRow& r : kAttributeRows) {
    const AttributeList& list = ListOf(r.kind);
    uint8_t item = ItemNumberOf(ride, r.kind);
    // An item number outside the real items (a damaged file, a list cut short
    // outside the program) has no value to show, just like "Add New Option".
    if (item >= 1 && item < list.listCount)
      PutDefined(r.row, list.Item(item));
    else
      PutMissing(r.row, r.marker);
  }

  double miles = Real6ToDouble(ride.miles);
  if (miles > 0)
    PutDefined(10, RealToText(ShownDistance(miles), 2));
  else
    PutMissing(10, UnitText(" Please input miles  ", " Please input km     "));

  if (ride.hours + ride.minutes == 0) {
    PutMissing(11, " Please input time   ");
  } else {
    if (ride.hours > 0) {
      PutText(30, 11, kWhite, kBlack, IntToText(ride.hours));
      PutText(32, 11, kWhite, kBlack, " hrs");
    }
    if (ride.minutes > 0) {
      PutText(38, 11, kWhite, kBlack, IntToText(ride.minutes));
      PutText(40, 11, kWhite, kBlack, " min");
    }
  }

  if (ride.weight > 0)
    PutDefined(18, IntToText(ride.weight));
  else
    PutMissing(18, " Optional Wgt. Entry  ");
  if (ride.pulse != 0)
    PutDefined(19, IntToText(ride.pulse));
  else
    PutMissing(19, " Optional Pulse Entry ");

  if (miles > 0 && ride.hours + ride.minutes > 0)
    PutDefined(20, " Avg. Spd. = " + RealToText(ShownDistance(miles) / RideHours(ride), 2));
}

void ShowInstructions() {
  OpenWindow(54, 3, 78, 22, kWhite, kBlue, kWithShadow + kBlankFrame);
  for (size_t i = 0; i < kInstructions.size(); ++i)
    PutText(56, 5 + static_cast<int>(i), kWhite, kBlue, kInstructions[i]);
}

void ShowEditingHelp(int bottomRow) {
  FillFrame(10, 16, 70, bottomRow, kWhite, kBlue, kSingleFrame);
  PutCentred(18, kWhite, kBlue, "HOME key to move to beginning of input line");
  PutCentred(20, kWhite, kBlue, "INSERT key toggles input/overstrike mode");
}

void ShowValueScreen(const std::string& question) {
  ShowStandardScreen();
  FillFrame(15, 5, 65, 9, kWhite, kBlue, kSingleFrame);
  PutCentred(7, kWhite, kBlue, question);
  ShowEditingHelp(22);
}

// Asks one whole number and stores it when the prompt was not abandoned.
int16_t AskWholeNumber(const std::string& question, const std::string& prompt, int column, int width, int16_t start,
                       int16_t minValue, int16_t maxValue, bool& taken) {
  ShowValueScreen(question);
  int16_t value = start;
  AskInteger(column, 13, width, prompt, kSingleFrame, value, minValue, maxValue);
  taken = askLastKey != KeyEsc;
  askLastKey = 0;
  return value;
}

// The prompt's text is as wide in kilometres, so the field stays where it is.
void AskDistance(RideRecord& ride) {
  if (InKm()) {
    ShowValueScreen(" Please input the kilometres for this ride ");
    double km = KmFromMiles(Real6ToDouble(ride.miles));
    AskReal(30, 13, 5, " Km      ", kSingleFrame, km, 0, 0);
    if (askLastKey != KeyEsc) ride.miles = MilesForTypedKm(km, ride.miles);
  } else {
    ShowValueScreen(" Please input the mileage for this ride ");
    Real6 value = ride.miles;
    AskReal(30, 13, 5, " Mileage ", kSingleFrame, value, Real6{}, Real6{});
    if (askLastKey != KeyEsc) ride.miles = value;
  }
  askLastKey = 0;
}

void AskTime(RideRecord& ride) {
  bool taken = false;
  int16_t hours =
      AskWholeNumber(" Please input the hours to complete this ride ", " Hours ", 34, 2, ride.hours, 0, 24, taken);
  if (taken) ride.hours = static_cast<uint8_t>(hours);
  // The minutes are asked even when the hours were left with Esc.
  int16_t minutes = AskWholeNumber(" Please input the minutes to complete this ride ", " Minutes ", 32, 2, ride.minutes,
                                   0, 59, taken);
  if (taken) ride.minutes = static_cast<uint8_t>(minutes);
}

void AskWeight(RideRecord& ride) {
  bool taken = false;
  int16_t start = ride.weight < 0 ? int16_t{0} : ride.weight;
  int16_t weight = AskWholeNumber(" Please input your weight for this ride ", " Weight ", 34, 3, start, 0, 999, taken);
  if (taken) ride.weight = weight;
}

void AskPulse(RideRecord& ride) {
  bool taken = false;
  int16_t pulse =
      AskWholeNumber(" Please input your pulse rate for this ride ", " Pulse ", 34, 3, ride.pulse, 0, 255, taken);
  if (taken) ride.pulse = static_cast<uint8_t>(pulse);
}

void AskDate(RideRecord& ride) {
  ShowStandardScreen();
  ShowEditingHelp(22);
  FillFrame(30, 12, 50, 14, kWhite, kBlue, kSingleFrame);
  PutText(32, 13, kWhite, kBlue, " Date ");
  Create_Tables(1);
  Activate_Table(1);
  Allow_Esc(false);
  Set_Finish_Key(KeyEnter);
  Create_Fields(1);
  Add_Field(1, 1, 1, 1, 1, 40, 13);
  Set_Date_Field(1, ride.rideDate, RideDateFormat(), "", 0, 0);
  Edit_Fields(1);
  Allow_Esc(true);
  Dispose_fields();
}

void ShowListFull() {
  const std::string text = " This list is full - no more items can be added ";
  ShowStandardScreen();
  ShowCentredNotice(text, 13, kRed, kLightGrey);
}

// The copy of the ride being edited that Quit restores; none while adding.
RideRecord* keptCopy = nullptr;

// Writes the list with its new item and the rides that followed the entry.
// The ride file gets the ride being edited as it was before the form (its copy),
// since the form's values are not saved until saVe; the form goes on with them.
void SaveItemAndRides(ListKind kind) {
  RideRecord* ride = currentRide;
  const RideRecord edited = *ride;
  if (keptCopy != nullptr) {
    *ride = *keptCopy;
    ride->prevRide = edited.prevRide;
    ride->nextRide = edited.nextRide;
  }
  SaveListsAndRides({kind});
  *ride = edited;
  currentRide = ride;
}

// The "Add New Option" entry was chosen: a new item takes its place and the
// entry moves down one, so it stays last.
void AddNewItem(uint8_t listCount, ListKind kind) {
  if (listCount >= kListSlots) {
    // Asking for a name that cannot be kept would waste the rider's typing.
    ShowListFull();
    return;
  }
  std::string newItem;
  AskItemText(newItem);
  if (askLastKey == KeyEsc || newItem.empty()) return;

  int ridesMoved = 0;
  AddItemBeforeEntry(kind, newItem, currentRide, keptCopy, &ridesMoved);
  const AttributeList& list = ListOf(kind);
  if (ridesMoved == 0)
    SaveList(listFileNames[kind], list.items, list.listCount);
  else
    SaveItemAndRides(kind);
}

}  // namespace

Real6 MilesForTypedKm(double km, const Real6& miles) {
  if (RealToText(km, 2) == RealToText(KmFromMiles(Real6ToDouble(miles)), 2)) return miles;
  return DoubleToReal6(MilesFromKm(km));
}

void ChooseAttribute(AttributeList& list, uint8_t& listCount, uint8_t& attribute, const std::string& title,
                     ListKind kind) {
  pickColumn = 52;
  pickRow = 6;
  pickWidth = 20;
  pickFrameFore = kWhite;
  FillFrame(52, 3, 77, 5, kWhite, kBlue, kSingleFrame);
  PutBetween(52, 77, 4, kWhite, kBlue, title);

  if (listCount == 0) {
    // Nothing to pick from but the way to add the first item.
    const std::string onlyEntry[1] = {kAddNewOption};
    ShowPickList(onlyEntry, kItemWidth, 1);
  } else {
    ShowPickList(list.items, kItemWidth, std::min<int>(listCount, kListSlots));
  }
  attribute = static_cast<uint8_t>(pickChoice);
  KeyCode endKey = pickLastKey;

  bool addNewChosen = listCount == 0 || attribute == listCount;
  if (addNewChosen) AddNewItem(listCount, kind);
  if (endKey == KeyEsc) attribute = 1;
  askLastKey = 0;
}

void EnterRide(bool /*editMode: the form is the same for adding and editing*/, RideRecord* copyForQuit) {
  keptCopy = copyForQuit;
  RideRecord& ride = *currentRide;
  int16_t choice = OptionDate;
  do {
    ShowStandardScreen();
    PaintScreen(28, 7, 50, 21, kWhite, kBlack, ' ');
    choice = OptionDate;
    MenuRecord menu;
    BuildOptionMenu(menu);
    ShowSummary(ride);
    ShowInstructions();
    int16_t menuCode = 0;
    // Esc in the menu runs the highlighted option like Enter, so menuCode is not looked at.
    ShowMenu(menu, true, choice, menuCode);
    CloseWindow();

    switch (choice) {
      case OptionDate: AskDate(ride); break;
      case OptionMiles: AskDistance(ride); break;
      case OptionTime: AskTime(ride); break;
      case OptionWeight: AskWeight(ride); break;
      case OptionPulse: AskPulse(ride); break;
      case OptionSave:
      case OptionQuit: break;
      default: {
        const AttributeRow& r = RowOfOption(choice);
        AttributeList& list = ListOf(r.kind);
        ChooseAttribute(list, list.listCount, ItemNumberOf(ride, r.kind), r.title, r.kind);
        break;
      }
    }
  } while (choice != OptionSave && choice != OptionQuit);
  keptCopy = nullptr;
  sharedAnswer = choice == OptionSave;
}

}  // namespace velomar
