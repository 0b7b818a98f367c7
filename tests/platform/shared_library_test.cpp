// The print and chart libraries are opened at their first use; a missing one
// ends that use with a run-time error that names it. Each missing case runs in
// a fresh process (death test, "threadsafe": the binary started anew), since a
// library once opened stays open for the rest of the run.
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/program_exit.h"
#include "platform/chart_display.h"
#include "platform/printer.h"

namespace velomar {
namespace {

// Runs `use` with `soname` missing: exit 3 with the error's text on stderr, 0
// when it threw nothing.
template <class Use>
[[noreturn]] void WithLibraryMissing(const char* soname, Use use) {
  SetSharedLibraryStandIn(soname, "libvelomar-not-installed.so.0");
  try {
    use();
  } catch (const RunTimeError& e) {
    std::fprintf(stderr, "%s", e.what());
    std::exit(3);
  }
  std::exit(0);
}

class SharedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SharedLibraryTest, MissingPrintLibraryIsARunTimeErrorNamingIt) {
  EXPECT_EXIT(WithLibraryMissing("libcups.so.2", [] { ThePrinter().Ready(); }), ::testing::ExitedWithCode(3),
              "printing libcups.so.2: the print library cannot be loaded: libvelomar-not-installed.so.0");
  EXPECT_EXIT(WithLibraryMissing("libcups.so.2", [] { ThePrinter().BeginJob("Report"); }), ::testing::ExitedWithCode(3),
              "printing libcups.so.2: the print library cannot be loaded");
}

TEST_F(SharedLibraryTest, MissingChartLibraryIsARunTimeErrorNamingIt) {
  const std::vector<uint8_t> chart(64 * 48, 2);
  EXPECT_EXIT(WithLibraryMissing("libchafa.so.0", [&] { ChartToSymbols(chart.data(), 64, 48, 80, 25); }),
              ::testing::ExitedWithCode(3), "libchafa.so.0: the chart library cannot be loaded");
  TerminalFacts facts;
  facts.term = "foot";
  facts.pixelWidth = 800, facts.pixelHeight = 600;
  EXPECT_EXIT(WithLibraryMissing("libchafa.so.0", [&] { ChooseChartOutput(facts); }), ::testing::ExitedWithCode(3),
              "libchafa.so.0: the chart library cannot be loaded");
}

// Kitty's pictures are compressed by zlib alone: a terminal known as kitty by
// its name gets its chart without chafa.
TEST_F(SharedLibraryTest, KittyNeedsNoChartLibrary) {
  EXPECT_EXIT(WithLibraryMissing(
                  "libchafa.so.0",
                  [] {
                    TerminalFacts facts;
                    facts.term = "xterm-kitty";
                    facts.pixelWidth = 800, facts.pixelHeight = 600;
                    const std::vector<uint8_t> chart(64 * 48, 2);
                    if (ChooseChartOutput(facts) != ChartOutput::Kitty ||
                        ChartToGraphicsSequence(chart.data(), 64, 48, ChartOutput::Kitty, 80, 25, 800, 600).empty())
                      std::exit(1);
                  }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(SharedLibraryTest, FunctionsAreFoundByTheirOwnTypes) {
  std::string why;
  void* libc = OpenSharedLibrary("libc.so.6", why);
  ASSERT_NE(libc, nullptr) << why;
  decltype(&std::strtol) strtolCall = nullptr;
  ASSERT_TRUE(FindSymbol(libc, "strtol", strtolCall, why)) << why;
  EXPECT_EQ(strtolCall("42", nullptr, 10), 42);
  decltype(&std::strtol) missing = nullptr;
  EXPECT_FALSE(FindSymbol(libc, "velomar_no_such_function", missing, why));
  EXPECT_NE(why.find("velomar_no_such_function"), std::string::npos) << why;
  EXPECT_EQ(OpenSharedLibrary("libvelomar-not-installed.so.0", why), nullptr);
  EXPECT_NE(why.find("libvelomar-not-installed.so.0"), std::string::npos) << why;
}

}  // namespace
}  // namespace velomar
