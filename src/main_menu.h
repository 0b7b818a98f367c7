// The program's menu: every pick of the menu bar with the command it runs.
#pragma once
#include "core/app.h"

extern const MenuTable kMainMenu;
