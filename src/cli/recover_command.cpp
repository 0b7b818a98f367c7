// velomar recover: a change of several files that was cut short, told as its
// record has it and as its files stand, and given up on request. A change
// that can be finished is left to the next writer, which finishes it anyway.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/exit_codes.h"
#include "base/program_exit.h"
#include "base/shown_text.h"
#include "cli/commands.h"
#include "core/journal.h"
#include "platform/host.h"

namespace velomar {

namespace {

const char* StateText(StepState state) {
  switch (state) {
    case StepState::Waiting: return "to do";
    case StepState::Done: return "done";
    case StepState::Missing: return "MISSING";
  }
  // Reached only by a value outside the three enumerators; the empty text still gives PrintSteps a
  // valid string for its state column.
  return "";
}

// One line per step: what it does, to which file, and how that file stands.
void PrintSteps(const ChangeSurvey& survey, bool discarding, std::FILE* out) {
  for (const StepSurvey& s : survey.steps) {
    // A step without a temporary file has no new content to put in place, so it is an erasure; a
    // step with one replaces its target.
    const bool erase = s.step.temporary.empty();
    const char* verb =
        discarding ? (erase ? "would have erased " : "would have replaced") : (erase ? "erase  " : "replace");
    // The widths are minimums: a target longer than 12 bytes is printed whole and pushes the later
    // columns right.
    std::fprintf(out, "  %s %-12s %-7s %s\n", verb, ShownText(s.step.target).c_str(), StateText(s.state),
                 ShownText(s.detail).c_str());
  }
}

void PrintVerdict(const ChangeSurvey& survey, std::FILE* out) {
  if (survey.CanFinish()) {
    std::fputs("It can be finished: the next import or start of Velomar finishes it.\n", out);
    return;
  }
  std::string files;
  // The separator goes before each name but the first, so missing content for a and b reads "a,
  // b". The names are joined raw and pass through ShownText once, when printed.
  for (const StepSurvey& s : survey.steps)
    if (s.state == StepState::Missing) files += (files.empty() ? "" : ", ") + s.step.target;
  std::fprintf(out,
               "It cannot be finished: the new content of %s is missing, and nothing will be\n"
               "changed until it is settled. If the folder is still being copied or synced, wait\n"
               "and look again; otherwise \"velomar recover --discard\" gives the change up and\n"
               "leaves every file as it is now.\n",
               ShownText(files).c_str());
}

// The order of the tests matters: the fault is looked at only when a record is present, and the
// version and steps are printed only for a record without a fault.
void Show(const ChangeSurvey& survey, std::FILE* out) {
  const std::string folder = ShownText(CurrentDirectory());
  if (!survey.present) {
    std::fprintf(out, "No change was cut short in %s: the journal's files are in step.\n", folder.c_str());
  } else if (!survey.fault.empty()) {
    std::fprintf(out,
                 "%s in %s is not a change Velomar would carry out: %s.\n"
                 "The next import or start of Velomar sets it aside; \"velomar recover --discard\" does so now.\n",
                 kChangeRecordName, folder.c_str(), ShownText(survey.fault).c_str());
  } else {
    std::fprintf(out, "A change of %zu files was cut short in %s (%s, version %d):\n", survey.steps.size(),
                 folder.c_str(), kChangeRecordName, survey.version);
    PrintSteps(survey, false, out);
    PrintVerdict(survey, out);
  }
}

// Ends early only when there is no record. A record with a fault is given up just like a sound
// one, but its steps are not listed.
void Discard(const ChangeSurvey& survey, std::FILE* out) {
  if (!survey.present) {
    std::fputs("No change was cut short: there is nothing to discard.\n", out);
    return;
  }
  if (!survey.fault.empty()) {
    std::fprintf(out, "%s was not a change Velomar would carry out (%s).\n", kChangeRecordName,
                 ShownText(survey.fault).c_str());
  } else {
    std::fputs("The change that was cut short\n", out);
    PrintSteps(survey, true, out);
  }
  // Called after the account of the change is written, so if this throws, the output already tells
  // what was to be given up, without the closing line that says it was.
  const std::string setAside = DiscardInterruptedChange();
  std::fprintf(out, "It is given up: its record is set aside as %s, and the files stay as they are.\n",
               setAside.c_str());
}

}  // namespace

// The survey is taken once, before anything is set aside, so both branches describe the files as
// they stood at the start. An interrupted change is reported in the text alone: the result is
// kExitOk even when it cannot be finished.
int RecoverCommand(const CommandLine& line, const CommandStreams& streams) {
  const ChangeSurvey survey = SurveyInterruptedChange();
  if (line.discard)
    Discard(survey, streams.out);
  else
    Show(survey, streams.out);
  // Cleared so that a value found after the flush does not stem from an earlier, unrelated call.
  errno = 0;
  // ferror also catches a write that failed earlier, while the lines were printed, even if this
  // last flush succeeds; errno may then be 0, which is why there is a fallback text.
  if (std::fflush(streams.out) != 0 || std::ferror(streams.out) != 0)
    throw RunTimeError("writing", "standard output", errno != 0 ? std::strerror(errno) : "the output was refused");
  return kExitOk;
}

}  // namespace velomar
