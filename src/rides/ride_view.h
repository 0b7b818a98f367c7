// The ride detail view; in delete mode it asks and leaves the answer in sharedAnswer.
#pragma once

namespace velomar {

void ShowRide();

}  // namespace velomar
