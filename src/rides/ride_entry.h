// The ride entry form.
#pragma once
#include <cstdint>
#include <string>

#include "core/lists.h"

void EnterRide(bool editMode);
void ChooseAttribute(AttributeList& list, uint8_t& listCount, uint8_t& attribute, const std::string& title,
                     ListKind kind);
