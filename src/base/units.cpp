#include "base/units.h"

namespace velomar {

DisplaySettings displaySettings;

}  // namespace velomar
