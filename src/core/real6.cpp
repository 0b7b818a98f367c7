// Placeholder until this part is written.
#include "core/real6.h"

double Real6ToDouble(const Real6&) { return 0; }
Real6 DoubleToReal6(double) { return {}; }
