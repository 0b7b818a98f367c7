#include "base/keys.h"

namespace velomar {

KeyCode AltLetterKey(char letter) {
  // The PC numbers the letter keys by their place on the keyboard, row by row.
  static constexpr char kRows[3][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr int kFirstScan[3] = {16, 30, 44};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i] != '\0'; ++i)
      if (kRows[r][i] == letter) return static_cast<KeyCode>(kFirstScan[r] + i + 128);
  return 0;
}

}  // namespace velomar
