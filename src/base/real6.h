// Real6: the 6-byte floating-point format of a ride's distance.
// Byte 0 the exponent biased by 129 (0 = the value 0), bytes 1-5 the 39-bit
// fraction least significant first, bit 7 of byte 5 the sign.
#pragma once
#include <bit>
#include <cstdint>

namespace velomar {

struct Real6 {
  uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
  bool operator==(const Real6&) const = default;
};

// Exact. Inline: a summary or an export converts every ride's distance.
inline double Real6ToDouble(const Real6& value) {
  const uint8_t* b = value.bytes;
  if (b[0] == 0) return 0.0;
  const uint64_t fraction =
      uint64_t{b[1]} | uint64_t{b[2]} << 8 | uint64_t{b[3]} << 16 | uint64_t{b[4]} << 24 | uint64_t{b[5] & 0x7fu} << 32;
  // The same number as an IEEE double put together bit by bit, without a call
  // of ldexp: the 39 fraction bits at the top of the double's 52, the exponent
  // rebiased from 129 to 1023. Every exponent 1..255 is a normal double, so
  // nothing is rounded.
  const uint64_t bits = uint64_t{b[5] & 0x80u} << 56 | (uint64_t{b[0]} + (1023 - 129)) << 52 | fraction << 13;
  return std::bit_cast<double>(bits);
}
// Rounds to nearest, ties away from zero; below the range gives 0; above it
// throws RunTimeError (floating-point overflow).
Real6 DoubleToReal6(double value);

}  // namespace velomar
