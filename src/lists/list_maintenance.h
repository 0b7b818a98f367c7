// List maintenance: retype, move to the top, delete unused items.
#pragma once
#include <cstdint>
#include <string>

#include "core/lists.h"

namespace velomar {

// The name a list goes by on the screen and in MaintainList: "Bike", "Start Loc." ...
const char* ListTitle(ListKind kind);
void MaintainList(AttributeList& list, uint8_t& listCount, const std::string& listName);
void OfferItemDeletion(ListKind kind, int itemNumber);

}  // namespace velomar
