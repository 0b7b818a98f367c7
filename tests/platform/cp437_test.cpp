// The code page table: every byte a glyph of its own, typed characters back to
// their byte, and the stand-ins of a terminal without Unicode.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velomar {

namespace {

TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its glyph";
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "byte " << b << " would reach the terminal as a control";
    EXPECT_FALSE(u >= 0xD800 && u < 0xE000) << "byte " << b;
  }
  EXPECT_EQ(Cp437ToUnicode(1), U'☺');
  EXPECT_EQ(Cp437ToUnicode(16), U'►');
  EXPECT_EQ(Cp437ToUnicode(127), U'⌂');
  EXPECT_EQ(Cp437ToUnicode(177), U'▒');
  EXPECT_EQ(Cp437ToUnicode(205), U'═');
  EXPECT_EQ(Cp437ToUnicode(219), U'█');
  EXPECT_EQ(Cp437ToUnicode(130), U'é');
}

TEST(Cp437, TypedCharactersComeBackAsTheirByte) {
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  // The control bytes' glyphs would read as control keys; characters the code
  // page lacks are refused.
  for (char32_t u : {U'☺', U'⌂', U'►', U'€', U'ł', U'中', char32_t{0x9B}}) EXPECT_EQ(UnicodeToCp437(u), -1);
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);
}

TEST(Cp437, StandInsArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    Cp437StandIn s = Cp437ToStandIn(static_cast<uint8_t>(b));
    EXPECT_TRUE(s.ascii >= 32 && s.ascii <= 126) << "byte " << b;
    if (s.acs != 0) {
      EXPECT_NE(std::string("`~-.+,}axukjmlvwtqn0{gzyf").find(s.acs), std::string::npos) << b;
    }
  }
  EXPECT_EQ(Cp437ToStandIn('A').ascii, 'A');
  EXPECT_EQ(Cp437ToStandIn(196).acs, 'q');
  EXPECT_EQ(Cp437ToStandIn(186).acs, 'x');
  EXPECT_EQ(Cp437ToStandIn(201).acs, 'l');
  EXPECT_EQ(Cp437ToStandIn(130).ascii, 'e');
}

// The small dots (250 fills an empty input field) stay dots: the line-drawing
// set's bullet, or a full stop, never a star that reads as a password mask.
TEST(Cp437, DotsStandInAsDots) {
  for (uint8_t b : {uint8_t{249}, uint8_t{250}}) {
    SCOPED_TRACE(static_cast<int>(b));
    const Cp437StandIn s = Cp437ToStandIn(b);
    EXPECT_EQ(s.ascii, '.');
    EXPECT_EQ(s.acs, '~');
  }
}

}  // namespace

}  // namespace velomar
