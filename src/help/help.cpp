// Placeholder until this part is written.
#include "help/help.h"

void ShowOpeningScreen() {}
void ShowClosingScreen() {}
void ShowAbout() {}
void ShowHelp() {}
