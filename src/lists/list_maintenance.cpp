// Placeholder until this part is written.
#include "lists/list_maintenance.h"

void MaintainList(AttributeList&, uint8_t&, const std::string&) {}
void OfferItemDeletion(ListKind, int) {}
