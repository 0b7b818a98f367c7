// The program's menu: every pick of the menu bar with the command it runs.
#pragma once
#include "core/app.h"

namespace velomar {

extern const MenuTable kMainMenu;

}  // namespace velomar
