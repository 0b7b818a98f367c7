#include "base/real6.h"

#include <cmath>

#include "base/program_exit.h"

namespace velomar {

namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kHiddenBit = uint64_t{1} << kFractionBits;

}  // namespace

Real6 DoubleToReal6(double value) {
  if (value == 0.0) return {};
  if (!std::isfinite(value)) throw RunTimeError("storing", "a number", "floating-point overflow");
  int exponent = 0;
  const double m = std::frexp(std::fabs(value), &exponent);  // |value| = m * 2^exponent, 0.5 <= m < 1
  // m * 2^40 is exact in a double; rounding it is the 40-bit mantissa.
  // std::round takes a tie away from zero.
  uint64_t mantissa = static_cast<uint64_t>(std::round(std::ldexp(m, kFractionBits + 1)));
  if (mantissa == kHiddenBit << 1) {
    mantissa = kHiddenBit;
    ++exponent;
  }
  const int biased = exponent - 1 + kBias;
  if (biased < 1) return {};
  if (biased > 255) throw RunTimeError("storing", "a number", "floating-point overflow");
  const uint64_t fraction = mantissa - kHiddenBit;
  Real6 r;
  r.bytes[0] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 4; ++i) r.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  r.bytes[5] = static_cast<uint8_t>((fraction >> 32) & 0x7f) | (value < 0 ? 0x80 : 0);
  return r;
}

}  // namespace velomar
