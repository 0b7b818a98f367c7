// Common fixtures: a fake console bound to the screen services with every
// widget at its start-up defaults, a fixed date, and a fresh working directory.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "support/fake_console.h"

namespace velomar {

class FixedClock : public Clock {
 public:
  SystemDate date{1992, 12, 19, 6};  // Saturday December 19, 1992
  int paused = 0;                    // milliseconds asked for
  SystemDate Today() override { return date; }
  void Pause(int ms) override { paused += ms; }
};

// Screen services and widget defaults on a colour (or monochrome) fake console,
// with the default display settings (miles, MM/DD/YY) unless a test sets others.
class ScreenTest : public ::testing::Test {
 protected:
  explicit ScreenTest(bool colours = true) : console(colours) {}
  void SetUp() override;
  void TearDown() override;
  FakeConsole console;
  FixedClock clock;
};

// The same in a fresh empty temporary directory that becomes the working
// directory for the test; lists empty, chain empty.
class DataTest : public ScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir;
  std::filesystem::path previousDir;
  std::string ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
};

}  // namespace velomar
