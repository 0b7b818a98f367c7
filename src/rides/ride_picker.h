// The ride picker: leaves the chosen ride in currentRide.
#pragma once

void PickRide();
