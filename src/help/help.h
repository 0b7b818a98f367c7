// The information screens: opening, closing, About and the help pages.
#pragma once

void ShowOpeningScreen();
void ShowClosingScreen();
void ShowAbout();
void ShowHelp();
