/*
 * Turns keys, counts and descriptions into readable text for test names and reports. KeyNames
 * builds on KeyName and adds the separators and the counting of repeats, while CaseName reduces
 * free text to letters and digits. The functions keep no state beyond a constant table.
 */
#include "support/case_names.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <utility>

namespace velomar {

std::string KeyName(KeyCode key) {
  static const std::array<std::pair<KeyCode, const char*>, 27> kNames = {{
      {KeyBackspace, "Backspace"},
      {KeyTab, "Tab"},
      {KeyEnter, "Enter"},
      {KeyEsc, "Esc"},
      {KeySpace, "Space"},
      {MouseUp, "MouseUp"},
      {MouseDown, "MouseDown"},
      {MouseLeft, "MouseLeft"},
      {MouseRight, "MouseRight"},
      {MouseRightButton, "MouseRightButton"},
      {MouseLeftButton, "MouseLeftButton"},
      {KeyShiftTab, "ShiftTab"},
      {KeyAltE, "AltE"},
      {KeyAltD, "AltD"},
      {KeyHome, "Home"},
      {KeyUp, "Up"},
      {KeyPgUp, "PgUp"},
      {KeyLeft, "Left"},
      {KeyRight, "Right"},
      {KeyEnd, "End"},
      {KeyDown, "Down"},
      {KeyPgDn, "PgDn"},
      {KeyIns, "Ins"},
      {KeyDel, "Del"},
      {KeyCtrlLeft, "CtrlLeft"},
      {KeyCtrlRight, "CtrlRight"},
      {0, "None"},
  }};
  // The table goes first so that its keys get their own names; Space would otherwise end up as
  // Char32 and 0 as Char0.
  for (const auto& [code, name] : kNames)
    if (code == key) return name;
  if (key >= KeyF1 && key <= KeyF10) return "F" + std::to_string(key - KeyF1 + 1);
  // The limit of 128 keeps isalnum to plain ASCII and to the range of values it is defined for.
  if (key < 128 && std::isalnum(key)) return std::string(1, static_cast<char>(key));
  return "Char" + std::to_string(key);
}

std::string KeyNames(const std::vector<KeyCode>& keys, std::string_view between) {
  std::string names;
  for (size_t i = 0; i < keys.size();) {
    size_t run = 1;
    while (i + run < keys.size() && keys[i + run] == keys[i]) ++run;
    if (!names.empty()) names += between;
    // A long run reads better counted, where the names are spaced apart.
    if (run >= 3 && !between.empty()) {
      names += KeyName(keys[i]) + " (" + std::to_string(run) + " times)";
    } else {
      // A run that is not counted is written one key at a time, so two Downs give "Down Down"; the
      // loop then measures the rest of the run again.
      run = 1;
      names += KeyName(keys[i]);
    }
    i += run;
  }
  return names;
}

std::string Counted(size_t count, std::string_view thing) {
  return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

std::string CaseName(std::string_view words) {
  std::string name;
  bool wordStart = true;
  for (char c : words) {
    // isalnum and toupper are undefined for negative values, which a plain char above 127 can
    // have.
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isalnum(u)) {
      wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(u)) : c;
    wordStart = false;
  }
  return name;
}

}  // namespace velomar
