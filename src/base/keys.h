// KeyCodes: one byte per key or mouse event, as GetEvent delivers them.
// A character key gives its code; an extended key its scan code + 128
// (+ 6 for scan codes 128-140); the mouse 128-133.
#pragma once
#include <cstdint>

namespace velomar {

using KeyCode = uint8_t;

constexpr KeyCode KeyBackspace = 8;
constexpr KeyCode KeyTab = 9;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyEsc = 27;
constexpr KeyCode KeySpace = 32;

constexpr KeyCode MouseUp = 128;
constexpr KeyCode MouseDown = 129;
constexpr KeyCode MouseLeft = 130;
constexpr KeyCode MouseRight = 131;
constexpr KeyCode MouseRightButton = 132;
constexpr KeyCode MouseLeftButton = 133;

constexpr KeyCode KeyShiftTab = 143;  // scan 15
constexpr KeyCode KeyAltQ = 144;      // scan 16; Alt+W 145 ... Alt+P 153
constexpr KeyCode KeyAltE = 146;
constexpr KeyCode KeyAltA = 158;  // scan 30; Alt+S 159 ... Alt+L 166
constexpr KeyCode KeyAltD = 160;
constexpr KeyCode KeyAltZ = 172;  // scan 44; Alt+X 173 ... Alt+M 178
constexpr KeyCode KeyF1 = 187;    // scan 59
constexpr KeyCode KeyF10 = 196;   // scan 68
// F1 to F10 by number.
constexpr KeyCode KeyF(int n) { return static_cast<KeyCode>(KeyF1 + n - 1); }
constexpr KeyCode KeyHome = 199;
constexpr KeyCode KeyUp = 200;
constexpr KeyCode KeyPgUp = 201;
constexpr KeyCode KeyLeft = 203;
constexpr KeyCode KeyRight = 205;
constexpr KeyCode KeyEnd = 207;
constexpr KeyCode KeyDown = 208;
constexpr KeyCode KeyPgDn = 209;
constexpr KeyCode KeyIns = 210;
constexpr KeyCode KeyDel = 211;
constexpr KeyCode KeyCtrlLeft = 243;
constexpr KeyCode KeyCtrlRight = 244;

// Alt + letter A-Z as the PC keyboard numbers it (0 for anything else).
KeyCode AltLetterKey(char letter);

}  // namespace velomar
