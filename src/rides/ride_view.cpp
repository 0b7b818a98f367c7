// The ride detail view: every value of currentRide on one read-only form, and
// the question whether to delete it.
#include "rides/ride_view.h"

#include <array>
#include <string>

#include "base/dates.h"
#include "base/real6.h"
#include "base/units.h"
#include "core/app.h"
#include "core/lists.h"
#include "core/rides.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "widgets/entry_form.h"
#include "widgets/prompts.h"

namespace velomar {

namespace {

constexpr int kFieldCount = 13;
// Twenty input positions for list items; DrawField shows no more of a text than its picture has
// room for, so a longer item is cut.
const char* const kItemPicture = "********************";

struct FieldPlace {
  const char* label;
  int labelColumn, column, row;
  const char* picture;
  const char* kmLabel = nullptr;  // the label in kilometres, where it names miles
};

const std::array<FieldPlace, kFieldCount> kFields = {{
    {"Date:", 8, 17, 5, "########"},
    {"Miles:", 40, 50, 5, "******", "Km:"},
    {"Hours:", 8, 17, 7, "**"},
    {"Minutes:", 40, 50, 7, "**"},
    {"Bike:", 8, 17, 9, kItemPicture},
    {"Route:", 40, 50, 9, kItemPicture},
    {"Start:", 8, 17, 11, kItemPicture},
    {"Finish:", 40, 50, 11, kItemPicture},
    {"Weather:", 8, 17, 13, kItemPicture},
    {"User 1:", 8, 17, 15, kItemPicture},
    {"User 2:", 40, 50, 15, kItemPicture},
    {"Weight:", 8, 17, 17, "***"},
    {"Pulse:", 40, 50, 17, "***"},
}};

// The order here must match kFields: the form joins label, place and text by the same index, so a
// value inserted in one list and not the other would appear under the wrong label.
std::array<std::string, kFieldCount> FieldTexts(const RideRecord& ride) {
  double miles = Real6ToDouble(ride.miles);
  return {
      DayNumberToText(ride.rideDate, RideDateFormat()),
      RealToText(ShownDistance(miles), 2),
      IntToText(ride.hours),
      IntToText(ride.minutes),
      ListOf(Bike).Item(ride.bike),
      ListOf(Route).Item(ride.route),
      ListOf(Start).Item(ride.startLoc),
      ListOf(Finish).Item(ride.finishLoc),
      ListOf(Weather).Item(ride.weather),
      ListOf(User1).Item(ride.user1),
      ListOf(User2).Item(ride.user2),
      IntToText(ride.weight),
      IntToText(ride.pulse),
  };
}

}  // namespace

void ShowRide() {
  // sharedAnswer carries the mode in and the answer out, so the mode is copied before the question
  // reuses the variable.
  bool deleteMode = sharedAnswer;
  if (currentRide == nullptr || firstRide == nullptr) {
    if (!deleteMode) ShowNotice(25, 13, kRed, kLightGrey, kDoubleFrame, " Currently no rides to view ");
    return;
  }
  const RideRecord& ride = *currentRide;

  ShowStandardScreen();
  FillFrame(15, 21, 65, 23, kWhite, kBlue, kSingleFrame);
  PutCentred(22, kWhite, kBlue, "Press any key or mouse button to continue");
  FillFrame(5, 3, 75, 19, kWhite, kBlue, kDoubleFrame);

  // The form keeps pointers to these strings rather than copies, so the array must stay alive
  // until Dispose_fields has run.
  std::array<std::string, kFieldCount> texts = FieldTexts(ride);
  Create_Fields(kFieldCount);
  for (int id = 1; id <= kFieldCount; ++id) {
    const FieldPlace& f = kFields[static_cast<size_t>(id - 1)];
    // The links form a ring: field 1 goes back to 13, and 13 goes on to 1.
    int before = id == 1 ? kFieldCount : id - 1;
    int after = id == kFieldCount ? 1 : id + 1;
    PutText(f.labelColumn, f.row, kWhite, kBlue, UnitText(f.label, f.kmLabel));
    Add_Field(id, before, after, before, after, f.column, f.row);
  }

  double miles = Real6ToDouble(ride.miles);
  // Both tests are needed: a ride without distance has no speed worth showing, and one without
  // time would divide by zero. A shown distance of 30 in 1 hour 30 minutes gives 30 / 1.5 = 20.00.
  if (miles > 0 && ride.hours + ride.minutes > 0) {
    PutText(40, 13, kWhite, kBlue, "Speed:");
    double speed = ShownDistance(miles) / (ride.hours + ride.minutes / 60.0);
    // Padded to six characters so that the value looks like the six-position distance field,
    // although it is plain text and no form field.
    PutText(50, 13, kBlue, kLightGrey, LeftAlign(RealToText(speed, 2), 6));
  }

  // Binding needs the records made by Create_Fields, and Show_Fields draws nothing useful until
  // the pictures are set here.
  for (int id = 1; id <= kFieldCount; ++id) {
    const auto i = static_cast<size_t>(id - 1);
    Set_Text_Field(id, texts[i], kFields[i].picture);
  }
  Show_Fields();

  if (deleteMode) {
    sharedAnswer = false;
    AskYesNo(30, 13, "Delete this ride ", kSingleFrame, sharedAnswer);
  } else {
    GetEvent();
  }
  // Ends the form while texts still exists, and leaves the table ready for the next Create_Fields.
  Dispose_fields();
}

}  // namespace velomar
