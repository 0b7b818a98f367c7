/*
 * Pins the grammar of the command line: which words are accepted, what they set and which are
 * refused. Most cases are written as one string, split by Words into arguments and passed to
 * ParseCommandLine, which either returns a CommandLine or throws UsageError. Accepted cases carry
 * a predicate over the result, and refused ones a piece of text that the reason must contain. The
 * last test holds the usage text to the commands, options, variables and column lists it has to
 * name.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <functional>

namespace velomar {

namespace {

// Splits at blanks and drops runs of them, so an empty argument cannot be written this way; the
// test for an empty text passes its list directly. "--bike Red_Racer" becomes two arguments, the
// second being "Red Racer".
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c == '_' ? ' ' : c;  // '_' stands for a blank inside one argument
    }
  }
  // The last word has no blank after it, so it is added here.
  if (!word.empty()) words.push_back(word);
  return words;
}

// Each case looks at different fields, so it brings its own check instead of a whole expected
// CommandLine. Fields that a predicate leaves out are not tested by that case.
struct Accepted {
  const char* args;
  std::function<bool(const CommandLine&)> holds;
};

// No command at all means the menu, and --help wins wherever it appears in these cases, even after
// a command with other options. Both "--dir j" and "--dir=j" forms are taken, and after "--" a
// word that starts with a dash is a file.
TEST(ParseCommandLine, AcceptsEachCommandWithItsOptions) {
  const Accepted cases[] = {
      {"", [](const CommandLine& c) { return c.command == Command::Menu && !c.dir; }},
      {"--dir /tmp/j", [](const CommandLine& c) { return c.command == Command::Menu && c.dir == "/tmp/j"; }},
      {"--dir=rides", [](const CommandLine& c) { return c.dir == "rides"; }},
      {"--help", [](const CommandLine& c) { return c.command == Command::Help; }},
      {"-h", [](const CommandLine& c) { return c.command == Command::Help; }},
      {"import --help", [](const CommandLine& c) { return c.command == Command::Help; }},
      {"summary --by bike --help", [](const CommandLine& c) { return c.command == Command::Help; }},
      {"--version", [](const CommandLine& c) { return c.command == Command::Version; }},
      {"import a.fit b.gpx",
       [](const CommandLine& c) {
         // An attribute that was not given is unset, which is different from one given as an empty
         // text.
         return c.command == Command::Import && c.files == std::vector<std::string>{"a.fit", "b.gpx"} && !c.dryRun &&
                !c.attributes[Bike];
       }},
      {"--dir j import --bike Red_Racer --user2 x --dry-run a.fit",
       [](const CommandLine& c) {
         // The options before and after the command land in the same result. Start stays unset
         // although other attributes were given.
         return c.dir == "j" && c.attributes[Bike] == "Red Racer" && c.attributes[User2] == "x" &&
                !c.attributes[Start] && c.dryRun && c.files.size() == 1;
       }},
      {"import -- -odd-name.gpx",
       [](const CommandLine& c) { return c.files == std::vector<std::string>{"-odd-name.gpx"}; }},
      {"export", [](const CommandLine& c) { return c.command == Command::Export && c.format == "csv" && !c.output; }},
      {"export --format json --output out.json",
       [](const CommandLine& c) { return c.format == "json" && c.output == "out.json"; }},
      {"summary",
       [](const CommandLine& c) {
         // Without options the summary groups by year and prints text, while export defaults to
         // csv.
         return c.command == Command::Summary && c.grouping == SummaryGrouping::Year && c.format == "text";
       }},
      {"summary --by month --format csv",
       [](const CommandLine& c) { return c.grouping == SummaryGrouping::Month && c.format == "csv"; }},
      {"summary --by weather --from 2016-01-01 --to 12/31/16",
       [](const CommandLine& c) {
         // Grouping by an attribute takes two fields: grouping says List and groupList says which
         // one. The dates stay as typed, so two different notations pass here without being read.
         return c.grouping == SummaryGrouping::List && c.groupList == Weather && c.from == "2016-01-01" &&
                c.to == "12/31/16";
       }},
      {"summary --by user2", [](const CommandLine& c) { return c.groupList == User2; }},
      {"recover", [](const CommandLine& c) { return c.command == Command::Recover && !c.discard; }},
      {"--dir j recover --discard",
       [](const CommandLine& c) { return c.command == Command::Recover && c.discard && c.dir == "j"; }},
      // The two settings, as typed: they are checked beside the environment and the config file.
      {"", [](const CommandLine& c) { return !c.units && !c.dates; }},
      {"--units km --dates dmy", [](const CommandLine& c) { return c.units == "km" && c.dates == "dmy"; }},
      {"--dates=mdy --dir j --units kms export",
       [](const CommandLine& c) { return c.command == Command::Export && c.units == "kms" && c.dates == "mdy"; }},
  };
  for (const Accepted& k : cases) {
    SCOPED_TRACE(k.args);
    CommandLine line;
    // A throw ends the test here, so the predicate never judges a default CommandLine. The trace
    // above names the arguments in the failure message.
    ASSERT_NO_THROW(line = ParseCommandLine(Words(k.args)));
    EXPECT_TRUE(k.holds(line));
  }
}

TEST(ParseCommandLine, AnEmptyTextIsGivenAsEmpty) {
  // The shell's --route "" names the attribute as not defined.
  const CommandLine line = ParseCommandLine({"import", "--route", "", "r.tcx"});
  // An unset optional does not equal "", so this also proves that the option was seen. The empty
  // argument must be consumed as the value of --route and not end up among the files.
  EXPECT_EQ(line.attributes[Route], "");
  EXPECT_EQ(line.files, std::vector<std::string>{"r.tcx"});
}

// --dir, --units and --dates are refused once a command has been read, and a second command word
// counts as an extra argument. Options and formats belong to their command: json suits export but
// not summary. Giving --bike twice is refused rather than letting the last one win.
TEST(ParseCommandLine, RefusesBadUsageWithOneLineNamingTheFault) {
  const struct {
    const char* args;
    // Only this piece has to appear in the reason, so the wording around it can change freely. In
    // the cases with "= " the blank merely ends the word, leaving an option with an empty value,
    // which --output and --dir refuse.
    const char* reasonHas;
  } cases[] = {
      {"frobnicate", "frobnicate"},
      {"--colour", "--colour"},
      {"import", "FILE"},
      {"import --bike", "--bike"},
      {"import --bike a --bike b x.fit", "--bike"},
      {"import --pulse 80 x.fit", "--pulse"},
      {"export --format xml", "xml"},
      {"export --output", "--output"},
      {"export --output= ", "--output"},
      {"export extra", "extra"},
      {"summary --by colour", "colour"},
      {"summary --format json", "json"},
      {"--dir", "--dir"},
      {"--dir= ", "--dir"},
      // --dir belongs before the command.
      {"import --dir j x.fit", "--dir"},
      {"summary --units km", "--units"},
      {"export --dates dmy", "--dates"},
      {"--units", "--units"},
      {"export import", "import"},
      {"recover --force", "--force"},
      {"recover now", "now"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    try {
      ParseCommandLine(Words(k.args));
      // Reached only when nothing was thrown. An exception of another type is not caught below and
      // fails the test as well.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(e.reason.find(k.reasonHas), std::string::npos) << e.reason;
      // The reason has to stay on one line, even when it quotes what the user typed.
      EXPECT_EQ(e.reason.find('\n'), std::string::npos) << e.reason;
    }
  }
}

// A plain substring search, so it shows that a word is present, not that it is explained or stands
// in the right place; short ones such as 64 would match inside a longer number. The two column
// lists must appear unbroken, so wrapping them in the usage text fails here.
TEST(UsageText, NamesEveryCommandAndOption) {
  const std::string text = kUsageText;
  for (const char* word : {"import",
                           "export",
                           "summary",
                           "recover",
                           "--discard",
                           "--dir",
                           "VELOMAR_DIR",
                           "--units km|miles",
                           "--dates mdy|dmy",
                           "VELOMAR_UNITS",
                           "VELOMAR_DATES",
                           "$XDG_CONFIG_HOME/velomar/config",
                           "~/.config/velomar/config",
                           "--bike",
                           "--start",
                           "--finish",
                           "--route",
                           "--weather",
                           "--user1",
                           "--user2",
                           "--dry-run",
                           "--format csv|json",
                           "--output",
                           "--by",
                           "--from",
                           "--to",
                           "text|csv",
                           "--help",
                           "--version",
                           "64",
                           "65",
                           "75",
                           "date,bike,miles,hours,minutes,start,finish,route,weather,user1,user2,weight,pulse",
                           "group,rides,miles,minutes,mph"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace

}  // namespace velomar
