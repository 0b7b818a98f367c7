#include "exchange/texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "exchange/ride_table.h"

namespace velomar {

namespace {

TEST(Cp437Texts, EveryByteGoesThereAndBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp437ToUtf8(all);
  EXPECT_EQ(Utf8ToCp437(utf8), all);
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << b;
  }
}

TEST(Cp437Texts, GlyphsOfTheProgramsTable) {
  const struct {
    std::string cp437, utf8;
  } cases[] = {
      {"Route 66", "Route 66"},
      {"\x01\x10\x7F", "\u263A\u25BA\u2302"},  // control bytes and 127 are glyphs
      {std::string(1, '\0'), "\u2007"},        // byte 0: a blank that stays distinct from 32
      {"Caf\x82 \xB1\xDB", "Caf\u00E9 \u2592\u2588"},
      {"\xE1\xE6\xFD", "\u00DF\u00B5\u00B2"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.cp437), c.utf8);
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437);
  }
  std::string reused = "Bike: ";
  AppendCp437AsUtf8("\x82t\x82", reused);
  EXPECT_EQ(reused, "Bike: \u00E9t\u00E9");
}

TEST(Cp437Texts, RefusesWhatTheCodePageCannotHold) {
  const struct {
    const char* what;
    std::string utf8;
  } cases[] = {
      {"euro sign", "10 \u20AC"},
      {"emoji", "\U0001F6B2"},
      {"l with stroke", "\u0142"},
      {"line feed", "a\nb"},
      {"tab", "a\tb"},
      {"NUL", std::string("a\0b", 3)},
      {"a lone continuation byte", "a\x80"},
      {"Latin-1 instead of UTF-8", "Caf\xE9"},
      {"an overlong slash", "\xC0\xAF"},
      {"an overlong three-byte form", "\xE0\x80\xAF"},
      {"a surrogate", "\xED\xA0\x80"},
      {"cut in a character", "\xE2\x96"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), std::nullopt) << c.what;
  // What a keyboard gives for a look-alike counts as the code page's character.
  EXPECT_EQ(Utf8ToCp437("\u03B2"), "\xE1");
}

Real6 R(double v) { return DoubleToReal6(v); }

TEST(MilesText, FewestDecimalsThatReadBack) {
  const struct {
    Real6 miles;
    const char* text;
  } cases[] = {
      {R(0), "0"},
      {R(1), "1"},
      {R(12.5), "12.5"},
      {R(12.3), "12.3"},
      {R(0.1), "0.1"},
      {R(1234.56), "1234.56"},
      {R(99999999), "99999999"},
      {R(0.001), "0.001"},
      {R(25.75), "25.75"},
      {R(7.05), "7.05"},
  };
  for (const auto& c : cases) EXPECT_EQ(MilesText(c.miles), c.text);
  // A third has no short form; what is written still reads back to the same bytes.
  const std::string third = MilesText(R(1.0 / 3));
  EXPECT_EQ(R(std::stod(third)), R(1.0 / 3)) << third;
  EXPECT_LE(third.size(), 15u) << third;
  // The extremes of the format are still plain decimals.
  for (const int exponent : {1, 2, 40, 200, 255}) {
    const Real6 r{{static_cast<uint8_t>(exponent), 0x12, 0x34, 0x56, 0x78, 0x1A}};
    const std::string text = MilesText(r);
    EXPECT_EQ(text.find_first_not_of("0123456789."), std::string::npos) << text;
    EXPECT_EQ(R(std::stod(text)), r) << text;
  }
}

// Every distance typed with two decimals comes back as typed.
TEST(MilesText, TypedHundredthsComeBackAsTyped) {
  for (int cents = 0; cents <= 200000; ++cents) {
    char typed[32];
    std::snprintf(typed, sizeof typed, "%d.%02d", cents / 100, cents % 100);
    std::string expected = typed;
    while (expected.back() == '0') expected.pop_back();
    if (expected.back() == '.') expected.pop_back();
    ASSERT_EQ(MilesText(R(std::stod(typed))), expected);
  }
}

// Any stored distance written by MilesText and read back through the ride
// table's own reading lands on the same Real6, down to the last bit.
TEST(MilesText, RandomStoredDistancesSurviveTheRideTable) {
  std::mt19937_64 random(20261220);
  std::string csv = std::string(kRideTableHeader) + "\n";
  std::vector<Real6> stored;
  for (int i = 0; i < 20000; ++i) {
    Real6 r;
    r.bytes[0] = static_cast<uint8_t>(129 - 20 + random() % 46);  // about 1e-6 to 6.7e7
    for (int k = 1; k < 6; ++k) r.bytes[k] = static_cast<uint8_t>(random());
    r.bytes[5] &= 0x7F;
    stored.push_back(r);
    csv += "2020-01-01,," + MilesText(r) + ",1,0,,,,,,,,\n";
  }
  const std::vector<RideRow> rows = ReadRideCsv(csv);
  ASSERT_EQ(rows.size(), stored.size());
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(R(rows[i].miles), stored[i]) << MilesText(stored[i]);
}

}  // namespace

// In km the text is read back the way a km column is: through
// DoubleToReal6(MilesFromKm(km)). A distance typed in km comes back as typed,
// and any stored value comes back to its own bytes.
TEST(DistanceText, KilometresReadBackToTheStoredMiles) {
  const auto typedKm = [](double km) { return DoubleToReal6(MilesFromKm(km)); };
  for (const char* typed : {"0", "0.01", "1", "40", "12.34", "99.99", "160.9", "1000", "42195.5", "99999"})
    EXPECT_EQ(DistanceText(typedKm(std::stod(typed)), DistanceUnit::Km), typed);
  for (int hundredths = 1; hundredths <= 9999999; hundredths += 997) {
    const std::string typed = std::to_string(hundredths / 100) + "." + std::to_string(hundredths % 100 / 10) +
                              std::to_string(hundredths % 10);
    const std::string text = DistanceText(typedKm(std::stod(typed)), DistanceUnit::Km);
    ASSERT_EQ(std::stod(text), std::stod(typed)) << typed << " came back as " << text;
  }
  // Miles typed to the hundredth and the extremes of the format.
  uint64_t state = 88172645463325252u;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    Real6 r = R(static_cast<double>(state % 10000000) / 100);
    if (i % 2) {
      r.bytes[0] = static_cast<uint8_t>(1 + state % 255);
      for (int b = 1; b < 6; ++b) r.bytes[b] = static_cast<uint8_t>(state >> (8 * b));
    }
    const std::string text = DistanceText(r, DistanceUnit::Km);
    ASSERT_EQ(typedKm(std::stod(text)), r) << text;
  }
  EXPECT_EQ(DistanceText(R(12.5), DistanceUnit::Miles), "12.5");
  EXPECT_EQ(DistanceText(R(0), DistanceUnit::Km), "0");
}

}  // namespace velomar
