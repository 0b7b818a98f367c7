// List maintenance: retype, move to the top, delete unused items.
#pragma once
#include <cstdint>
#include <string>

#include "core/lists.h"

void MaintainList(AttributeList& list, uint8_t& listCount, const std::string& listName);
void OfferItemDeletion(ListKind kind, int itemNumber);
