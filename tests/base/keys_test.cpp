/*
 * Checks that AltLetterKey numbers letters by keyboard row, not alphabet (P is 153, L is 166),
 * takes lower case and gives 0 for '1'.
 */
#include "base/keys.h"

#include <gtest/gtest.h>

namespace velomar {

namespace {

TEST(AltLetters, FollowTheKeyboardRows) {
  EXPECT_EQ(AltLetterKey('D'), KeyAltD);
  EXPECT_EQ(AltLetterKey('e'), KeyAltE);
  EXPECT_EQ(AltLetterKey('Q'), KeyAltQ);
  EXPECT_EQ(AltLetterKey('P'), 153);
  EXPECT_EQ(AltLetterKey('L'), 166);
  EXPECT_EQ(AltLetterKey('Z'), KeyAltZ);
  EXPECT_EQ(AltLetterKey('M'), 178);
  EXPECT_EQ(AltLetterKey('1'), 0);
}

}  // namespace

}  // namespace velomar
