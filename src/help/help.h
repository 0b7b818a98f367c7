// The information screens: opening, closing, About and the help pages.
#pragma once

namespace velomar {

void ShowOpeningScreen();
void ShowClosingScreen();
void ShowAbout();
void ShowHelp();

}  // namespace velomar
