// The ride detail view; in delete mode it asks and leaves the answer in sharedAnswer.
#pragma once

void ShowRide();
