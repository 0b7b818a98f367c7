// The ride entry form.
#pragma once
#include <cstdint>
#include <string>

#include "core/lists.h"
#include "core/rides.h"

namespace velomar {

// Edits currentRide. Editing a stored ride, `copyForQuit` is the copy of it
// that Quit puts back; it follows a list's renumbering like the stored rides.
void EnterRide(bool editMode, RideRecord* copyForQuit = nullptr);
void ChooseAttribute(AttributeList& list, uint8_t& listCount, uint8_t& attribute, const std::string& title,
                     ListKind kind);

}  // namespace velomar
