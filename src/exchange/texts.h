// Texts between the program's code page 437 and the UTF-8 of other tools, and
// distances as texts that read back to the same stored value.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/real6.h"
#include "base/units.h"

namespace velomar {

// Every byte through the program's one glyph table, control bytes included.
std::string Cp437ToUtf8(std::string_view cp437);
// Appends to `out`; with a reused string no allocation is needed.
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);

// The way back: nullopt for UTF-8 that is not valid or holds a character the
// code page has no byte for.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

// The distance with as few decimals as read back to the same Real6 ("12.5",
// "7", "0.1"); never an exponent for distances a ride can have.
std::string MilesText(const Real6& miles);

// The distance in the rider's unit, with as few decimals as read back to the
// same Real6: miles as MilesText, km through DoubleToReal6(MilesFromKm(km)),
// the way a km column is read.
std::string DistanceText(const Real6& miles, DistanceUnit unit);

}  // namespace velomar
