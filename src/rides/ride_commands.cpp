// The ride commands of the main menu: they combine the entry form, the picker
// and the view with the operations on the ride chain and its file.
#include "rides/ride_commands.h"

#include "base/real6.h"
#include "core/app.h"
#include "core/ride_picker.h"
#include "core/rides.h"
#include "rides/ride_entry.h"
#include "rides/ride_view.h"
#include "screen/colours.h"
#include "screen/screen.h"

namespace velomar {

namespace {

void ShowOutOfMemory() {
  ShowStandardScreen();
  ShowNotice(13, 13, kRed, kLightGrey, kDoubleFrame, "  Out of memory to store new rides  ");
  ShowNotice(13, 13, kRed, kLightGrey, kDoubleFrame, "  Refer to documentation for instructions!  ");
}

// A ride can be saved only with a distance and a riding time.
bool HasDistanceAndTime(const RideRecord& ride) {
  return Real6ToDouble(ride.miles) != 0 && ride.hours + ride.minutes > 0;
}

}  // namespace

void AddRideCommand() {
  ShowStandardScreen();
  NewRide();
  if (currentRide == nullptr) {
    // The rides already stored are safe; the rider can still view, report or delete.
    ShowOutOfMemory();
    return;
  }
  do {
    EnterRide(false);
  } while (sharedAnswer && !HasDistanceAndTime(*currentRide));

  if (sharedAnswer) {
    InsertRideByDate();
    SaveRides();
  } else {
    ReleaseRide(currentRide);
    currentRide = nullptr;
  }
}

bool EditRideCommand() {
  if (firstRide == nullptr) {
    ShowNotice(25, 13, kRed, kLightGrey, kDoubleFrame, " Currently no rides to edit ");
    return true;
  }
  PickRide();
  RideRecord* saved = AllocateRide();
  if (saved == nullptr) {
    ShowOutOfMemory();
    return false;
  }
  *saved = *currentRide;
  EnterRide(true, saved);

  if (sharedAnswer) {
    // The record that kept the old values now carries the edited ones and takes
    // the ride's place, so no allocation can fail between unlinking and relinking.
    *saved = *currentRide;
    DeleteCurrentRide();
    currentRide = saved;
    InsertRideByDate();
    SaveRides();
    currentRide = nullptr;
  } else {
    *currentRide = *saved;
    ReleaseRide(saved);
  }
  return true;
}

void ViewRidesCommand() {
  sharedAnswer = false;
  PickRide();
  ShowRide();
}

void DeleteRideCommand() {
  PickRide();
  sharedAnswer = true;
  ShowRide();
  if (sharedAnswer) {
    DeleteCurrentRide();
    SaveRides();
    sharedAnswer = false;
  }
}

}  // namespace velomar
