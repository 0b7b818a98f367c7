// The ride picker: leaves the chosen ride in currentRide.
#pragma once

namespace velomar {

void PickRide();

}  // namespace velomar
