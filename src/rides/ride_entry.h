// The ride entry form.
#pragma once
#include <cstdint>
#include <string>

#include "base/real6.h"
#include "core/lists.h"
#include "core/rides.h"

namespace velomar {

// Edits currentRide. Editing a stored ride, `copyForQuit` is the copy of it
// that Quit puts back; it follows a list's renumbering like the stored rides.
void EnterRide(bool editMode, RideRecord* copyForQuit = nullptr);
// The ride's miles once `km` is accepted in the distance prompt, which began
// with the stored `miles` shown in kilometres. A distance that reads as the
// one shown (to the hundredth) keeps the stored miles exactly, so a ride typed
// in miles and taken as shown is the same ride; any other is stored as
// km / 1.609344 at the 6-byte real's full precision, so it reads back as typed.
Real6 MilesForTypedKm(double km, const Real6& miles);

void ChooseAttribute(AttributeList& list, uint8_t& listCount, uint8_t& attribute, const std::string& title,
                     ListKind kind);

}  // namespace velomar
