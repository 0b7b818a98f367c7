// Real6: the 6-byte floating-point format of a ride's distance.
// Byte 0 the exponent biased by 129 (0 = the value 0), bytes 1-5 the 39-bit
// fraction least significant first, bit 7 of byte 5 the sign.
#pragma once
#include <cstdint>

namespace velomar {

struct Real6 {
  uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
  bool operator==(const Real6&) const = default;
};

// Exact.
double Real6ToDouble(const Real6& value);
// Rounds to nearest, ties away from zero; below the range gives 0; above it
// throws RunTimeError (floating-point overflow).
Real6 DoubleToReal6(double value);

}  // namespace velomar
