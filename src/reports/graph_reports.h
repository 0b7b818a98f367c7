// The charts 1-5: Mileage, Hours, Speed, Weight, Pulse.
#pragma once

void ShowGraphReport(int chartNumber);
