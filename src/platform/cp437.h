// Code page 437, the PC's character set, and how its bytes are shown on a
// terminal and read back from it.
#pragma once
#include <cstdint>

namespace velomar {

// The glyph of every byte as the PC showed it, control bytes 0-31 and 127
// included (smiley faces, arrows, the house). All 256 are distinct and none is a
// control character, so no text can reach the terminal as a command.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte a typed character stands for: code points 32-126 as themselves and
// the code page's other printable characters (é -> 130, ▒ -> 177). The glyphs
// of the control bytes are not accepted (they would read as control keys).
// Returns -1 where the code page has no such character.
int UnicodeToCp437(char32_t ch);

// What to show where the locale cannot show the glyphs (not UTF-8): either a
// printable ASCII character, or a letter of the VT100 line-drawing set
// (acs = 'q' horizontal line, 'x' vertical, 'l' 'k' 'm' 'j' corners, ...),
// which the console turns into the terminal's own line-drawing characters.
struct Cp437StandIn {
  char ascii;  // always 32-126
  char acs;    // 0 when the ASCII character is to be used
};
Cp437StandIn Cp437ToStandIn(uint8_t byte);

}  // namespace velomar
