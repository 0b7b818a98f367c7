// The ride commands of the main menu: Add, Edit, View and Delete Ride.
#pragma once

namespace velomar {

void AddRideCommand();
// Returns false when memory ran out and the main loop must end.
bool EditRideCommand();
void ViewRidesCommand();
void DeleteRideCommand();

}  // namespace velomar
