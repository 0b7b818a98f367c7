// Names and printed values for the cases of parameterised tests, so that a case
// is listed and reported by what it checks rather than by its bytes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/keys.h"

namespace velomar {

// A key as a test name may spell it: "Down", "Enter", "MouseLeftButton", "F1",
// a letter or digit as itself, any other character by its code ("Char63").
std::string KeyName(KeyCode key);

// The keys one after another, with `between` between them; where they are
// spaced apart, three or more of one key in a row are counted ("Down (12 times)").
std::string KeyNames(const std::vector<KeyCode>& keys, std::string_view between = " ");

// "1 ride", "3 rides".
std::string Counted(size_t count, std::string_view thing);

// A description turned into a test name: its words capitalised and run together,
// everything but letters and digits left out ("ticks on 1 and 3" -> "TicksOn1And3").
std::string CaseName(std::string_view words);

}  // namespace velomar
