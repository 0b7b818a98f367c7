#include "platform/terminal_caps.h"

#include <algorithm>
#include <string_view>

#include "base/keys.h"
// Last: its capability macros (lines, columns, bell...) would rename names above.
#include <term.h>

namespace velomar {

namespace {

// Padding ("$<5>") is for real serial terminals that need delays; today's
// terminals and pseudo-terminals take the bytes at once.
std::string WithoutPadding(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      size_t end = s.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string Str(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

// Negative where the description names no such number.
int Num(const char* name) { return tigetnum(name); }

void ReadDrawing(TerminalCaps& caps) {
  caps.autoMargins = Flag("am");
  caps.wrapGlitch = Flag("xenl");
  caps.backColourErase = Flag("bce");
  struct Field {
    const char* name;
    std::string TerminalCaps::*field;
  } static constexpr kFields[] = {
      {"cup", &TerminalCaps::cup},     {"home", &TerminalCaps::home},   {"hpa", &TerminalCaps::hpa},
      {"vpa", &TerminalCaps::vpa},     {"cuf", &TerminalCaps::cuf},     {"cuf1", &TerminalCaps::cuf1},
      {"cub", &TerminalCaps::cub},     {"cub1", &TerminalCaps::cub1},   {"cud", &TerminalCaps::cud},
      {"cud1", &TerminalCaps::cud1},   {"cuu", &TerminalCaps::cuu},     {"cuu1", &TerminalCaps::cuu1},
      {"cr", &TerminalCaps::cr},       {"clear", &TerminalCaps::clear}, {"el", &TerminalCaps::el},
      {"ech", &TerminalCaps::ech},     {"rep", &TerminalCaps::rep},     {"sgr0", &TerminalCaps::sgr0},
      {"bold", &TerminalCaps::bold},   {"rev", &TerminalCaps::rev},     {"setaf", &TerminalCaps::setaf},
      {"setab", &TerminalCaps::setab}, {"smacs", &TerminalCaps::smacs}, {"rmacs", &TerminalCaps::rmacs},
      {"enacs", &TerminalCaps::enacs}, {"civis", &TerminalCaps::civis}, {"cnorm", &TerminalCaps::cnorm},
      {"cvvis", &TerminalCaps::cvvis}, {"smam", &TerminalCaps::smam},   {"rmam", &TerminalCaps::rmam},
  };
  for (const Field& f : kFields) caps.*f.field = Str(f.name);
  // Colours only where they can be set the ANSI way, the only way the encoder
  // sends them; 16 need as many colour pairs as a program using curses would.
  const int colours = Num("colors"), pairs = Num("pairs");
  if (caps.setaf.empty() || caps.setab.empty())
    caps.depth = ColourDepth::None;
  else if (colours >= 16 && pairs >= 256)
    caps.depth = ColourDepth::Sixteen;
  else if (colours >= 8 && pairs >= 64)
    caps.depth = ColourDepth::Eight;
  else
    caps.depth = ColourDepth::None;
}

void ReadModes(const TerminalCaps& caps, TerminalModes& modes) {
  modes.smcup = Str("smcup");
  modes.rmcup = Str("rmcup");
  modes.smkx = Str("smkx");
  modes.rmkx = Str("rmkx");
  modes.csr = Str("csr");
  modes.rmir = Str("rmir");
  modes.bel = Str("bel");
  modes.flash = Str("flash");
  modes.setCursorStyle = Str("Ss");
  modes.resetCursorStyle = Str("Se");
  modes.cursorReport = Str("u7");
  modes.mouse = !Str("kmous").empty();
  modes.namedRows = std::max(Num("lines"), 0);
  modes.namedCols = std::max(Num("cols"), 0);
  if (!caps.smacs.empty()) {
    const std::string acsc = Str("acsc");
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const auto letter = static_cast<unsigned char>(acsc[i]);
      if (letter < 128) modes.lineDrawing[letter] = acsc[i + 1];
    }
  }
  // Keys the description names, for terminals the decoder's own table misses.
  static constexpr struct {
    const char* cap;
    uint8_t key;
  } kKeyCaps[] = {
      {"khome", KeyHome},    {"kend", KeyEnd},       {"kpp", KeyPgUp},        {"knp", KeyPgDn},   {"kich1", KeyIns},
      {"kdch1", KeyDel},     {"kcuu1", KeyUp},       {"kcud1", KeyDown},      {"kcub1", KeyLeft}, {"kcuf1", KeyRight},
      {"kcbt", KeyShiftTab}, {"kLFT5", KeyCtrlLeft}, {"kRIT5", KeyCtrlRight}, {"kf1", KeyF(1)},   {"kf2", KeyF(2)},
      {"kf3", KeyF(3)},      {"kf4", KeyF(4)},       {"kf5", KeyF(5)},        {"kf6", KeyF(6)},   {"kf7", KeyF(7)},
      {"kf8", KeyF(8)},      {"kf9", KeyF(9)},       {"kf10", KeyF10},
  };
  for (const auto& k : kKeyCaps) {
    std::string seq = Str(k.cap);
    if (!seq.empty()) modes.keys.emplace_back(seq, k.key);
  }
}

}  // namespace

bool ReadTerminalDescription(const char* term, TerminalDescription& description, std::string* error) {
  if (term == nullptr || *term == '\0') {
    if (error) *error = "the terminal type is not known (TERM is not set)";
    return false;
  }
  // No terminal to ask (-1): the description alone. The window's size comes
  // from the terminal later, not from here (the Linux console's names none).
  int found = 0;
  if (setupterm(term, -1, &found) != 0) {
    if (error) *error = std::string("the terminal type \"") + term + "\" is unknown or cannot move the cursor";
    return false;
  }
  description = TerminalDescription{};
  ReadDrawing(description.caps);
  ReadModes(description.caps, description.modes);
  del_curterm(cur_term);
  // A dumb or printing terminal would show nothing but a blank screen.
  if (description.caps.cup.empty()) {
    if (error)
      *error = std::string("the terminal type \"") + term +
               "\" cannot move the cursor; start Velomar in a terminal such as xterm or the Linux console";
    return false;
  }
  return true;
}

std::string ExpandCap(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  if (cap.find('%') == std::string::npos) return WithoutPadding(cap);
  const char* s = tiparm(cap.c_str(), p1, p2);
  return s == nullptr ? std::string() : WithoutPadding(s);
}

}  // namespace velomar
