#include "base/shown_text.h"

#include <gtest/gtest.h>

namespace velomar {
namespace {

TEST(ShownText, ControlsAndBrokenUtf8BecomeQuestionMarks) {
  const struct {
    std::string_view in, shown;
  } cases[] = {{"ride.fit", "ride.fit"},
               {"Sch\xC3\xB6nbrunn \xE2\x86\x92 Wien", "Sch\xC3\xB6nbrunn \xE2\x86\x92 Wien"},  // kept as typed
               {"\x1b]0;pwned\x07", "?]0;pwned?"},                                              // a window title
               {"a\r\nb\tc\x7f", "a??b?c?"},                                                    // line ends, tab, DEL
               {"\xC2\x9B"
                "2J",
                "?2J"},                       // the C1 CSI, as UTF-8
               {"\x9B\xFF\xC0\xAF", "????"},  // bytes that are no UTF-8, an overlong '/'
               {"\xED\xA0\x80", "???"},       // a surrogate
               {"\xE2\x82", "??"},            // cut short
               {std::string_view("a\0b", 3), "a?b"}};
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.in), c.shown) << c.in;
}

}  // namespace
}  // namespace velomar
