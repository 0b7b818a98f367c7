#include "base/real6.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/program_exit.h"

namespace velomar {

namespace {

std::string Hex(const Real6& r) {
  std::string s;
  char b[4];
  for (uint8_t v : r.bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  s.pop_back();
  return s;
}

Real6 Bytes(std::initializer_list<int> bytes) {
  Real6 r;
  int i = 0;
  for (int b : bytes) r.bytes[i++] = static_cast<uint8_t>(b);
  return r;
}

TEST(Real6, ExamplesBothWays) {
  const struct {
    double value;
    const char* hex;
  } cases[] = {
      {1.0, "81 00 00 00 00 00"},
      {12.5, "84 00 00 00 00 48"},
      {-2.0, "82 00 00 00 00 80"},
      {0.0, "00 00 00 00 00 00"},
      {0.5, "80 00 00 00 00 00"},
      {3.0, "82 00 00 00 00 40"},
      {99999999.0, "9B 00 E0 1F BC 3E"},
      {0.1, "7D CD CC CC CC 4C"},
      // Largest and smallest magnitudes.
      {std::ldexp(2.0 - std::ldexp(1.0, -39), 126), "FF FF FF FF FF 7F"},
      {std::ldexp(1.0, -128), "01 00 00 00 00 00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(DoubleToReal6(c.value)), c.hex) << c.value;
    if (c.value != 0.1) {
      EXPECT_EQ(Real6ToDouble(DoubleToReal6(c.value)), c.value) << c.value;
    }
  }
}

TEST(Real6, ReadingIsExact) {
  // Every bit of the 39-bit fraction counts.
  EXPECT_EQ(Real6ToDouble(Bytes({0x81, 1, 0, 0, 0, 0})), 1.0 + std::ldexp(1.0, -39));
  EXPECT_EQ(Real6ToDouble(Bytes({0x81, 0, 0, 0, 0, 0x7F})), 2.0 - std::ldexp(1.0, -7));
  EXPECT_EQ(Real6ToDouble(Bytes({0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), -(2.0 - std::ldexp(1.0, -39)));
  // Exponent 0 is zero whatever the other bytes hold.
  EXPECT_EQ(Real6ToDouble(Bytes({0, 0x12, 0x34, 0x56, 0x78, 0xFF})), 0.0);
}

// Reading builds the double's bits itself; it must give exactly what scaling
// the 40-bit mantissa by its power of two gives, for every exponent and sign
// and for fractions of every shape.
TEST(Real6, ReadingEqualsScalingTheMantissa) {
  const auto scaled = [](const Real6& r) {
    const uint8_t* b = r.bytes;
    if (b[0] == 0) return 0.0;
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i) fraction = fraction << 8 | b[i];
    fraction &= (uint64_t{1} << 39) - 1;
    const double magnitude = std::ldexp(static_cast<double>((uint64_t{1} << 39) + fraction), b[0] - 129 - 39);
    return (b[5] & 0x80) ? -magnitude : magnitude;
  };
  uint64_t state = 0x9E3779B97F4A7C15u;  // xorshift: the same values on every run
  const auto next = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int exponent = 0; exponent < 256; ++exponent) {
    for (int k = 0; k < 4000; ++k) {
      uint64_t fraction = next();
      if (k == 0) fraction = 0;
      if (k == 1) fraction = ~uint64_t{0};
      if (k == 2) fraction = 1;
      Real6 r;
      r.bytes[0] = static_cast<uint8_t>(exponent);
      for (int i = 1; i < 6; ++i) r.bytes[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
      const double expected = scaled(r), got = Real6ToDouble(r);
      ASSERT_EQ(std::signbit(got), std::signbit(expected)) << Hex(r);
      ASSERT_EQ(got, expected) << Hex(r);
    }
  }
}

TEST(Real6, WritingRoundsToNearestTiesAwayFromZero) {
  const double ulp = std::ldexp(1.0, -39);  // of values in [1, 2)
  const struct {
    double value;
    double stored;
  } cases[] = {
      {1.0 + ulp / 2, 1.0 + ulp},               // tie: away from zero
      {-(1.0 + ulp / 2), -(1.0 + ulp)},         // tie, negative: away from zero
      {1.0 + 3 * ulp / 2, 1.0 + 2 * ulp},       // tie from an odd mantissa
      {1.0 + ulp / 2 - ulp / 1024, 1.0},        // just below a tie
      {1.0 + ulp / 2 + ulp / 1024, 1.0 + ulp},  // just above
      {2.0 - ulp / 2, 2.0},                     // carry into the exponent
      {-(2.0 - ulp / 4), -2.0},                 // carry, negative
      {std::ldexp(1.0, -129), 0.0},             // below the range
      {std::ldexp(1.0 + ulp, -130), 0.0},
      {std::ldexp(2.0 - ulp / 2, -129), std::ldexp(1.0, -128)},  // rounds up into the range
      {-std::ldexp(1.0, -140), 0.0},
      {5e-324, 0.0},  // a double denormal
  };
  for (const auto& c : cases) EXPECT_EQ(Real6ToDouble(DoubleToReal6(c.value)), c.stored) << c.value;
  // Zero, however it comes, is six zero bytes.
  EXPECT_EQ(Hex(DoubleToReal6(-0.0)), "00 00 00 00 00 00");
  EXPECT_EQ(Hex(DoubleToReal6(-std::ldexp(1.0, -200))), "00 00 00 00 00 00");
}

TEST(Real6, AboveTheRangeIsAFloatingPointOverflow) {
  const double ulp = std::ldexp(1.0, -39);
  for (double v :
       {std::ldexp(1.0, 127), -std::ldexp(1.0, 127), std::ldexp(2.0 - ulp / 2, 126), 1e300, HUGE_VAL, std::nan("")}) {
    try {
      DoubleToReal6(v);
      ADD_FAILURE() << v;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.reason, "floating-point overflow");
    }
  }
}

TEST(Real6, DistancesAsTypedSurviveTheRoundTrip) {
  // Numbers with two decimals up to 99999999, as the distance prompt takes them,
  // come back to the same two-decimal text.
  for (long hundredths : {1L, 5L, 10L, 125L, 1999L, 31415L, 1000000L, 123456789L, 9999999999L}) {
    const double v = static_cast<double>(hundredths) / 100.0;
    const double back = Real6ToDouble(DoubleToReal6(v));
    EXPECT_NEAR(back, v, v * 1e-11) << v;
    EXPECT_EQ(std::lround(back * 100), hundredths);
  }
}

}  // namespace

}  // namespace velomar
