#include "platform/terminal_input.h"

#include <algorithm>

#include "base/keys.h"
#include "platform/cp437.h"

namespace velomar {

namespace {

constexpr char kEsc = '\x1b';
constexpr size_t kLongestSequence = 40;  // beyond this a "sequence" is noise

DecodedInput KeyAt(uint8_t key, size_t used) {
  DecodedInput d;
  d.kind = DecodedInput::Event;
  d.event.kind = InputEvent::Key;
  d.event.key = key;
  d.used = used;
  return d;
}

DecodedInput KeyOrSkip(uint8_t key, size_t used) {
  if (key != 0) return KeyAt(key, used);
  DecodedInput d;
  d.kind = DecodedInput::Skip;
  d.used = used;
  return d;
}

DecodedInput SkipOf(size_t used) { return KeyOrSkip(0, used); }

DecodedInput MoveTo(int col, int row, size_t used) {
  DecodedInput d;
  d.kind = DecodedInput::Event;
  d.event.kind = InputEvent::MouseMove;
  d.event.col = std::clamp(col, 1, kScreenCols);
  d.event.row = std::clamp(row, 1, kScreenRows);
  d.used = used;
  return d;
}

DecodedInput NeedMore() { return {}; }

// The number keys of VT220-style sequences, ESC [ n ~.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return KeyHome;  // 7 and 8: rxvt
    case 2: return KeyIns;
    case 3: return KeyDel;
    case 4:
    case 8: return KeyEnd;
    case 5: return KeyPgUp;
    case 6: return KeyPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint8_t>(KeyF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint8_t>(KeyF1 + 5 + n - 17);
    case 23: return 139;  // F11: scan code 133, + 6
    case 24: return 140;  // F12
    default: return 0;
  }
}

// Keys named by the last byte of ESC [ ... x and ESC O x. Only Ctrl+Left and
// Ctrl+Right have codes of their own; other modified keys act as the plain key.
uint8_t LetterKey(char f, bool ctrl) {
  switch (f) {
    case 'A': return KeyUp;
    case 'B': return KeyDown;
    case 'C': return ctrl ? KeyCtrlRight : KeyRight;
    case 'D': return ctrl ? KeyCtrlLeft : KeyLeft;
    case 'H': return KeyHome;
    case 'F': return KeyEnd;
    case 'P': return KeyF1;
    case 'Q': return static_cast<uint8_t>(KeyF1 + 1);
    case 'R': return static_cast<uint8_t>(KeyF1 + 2);
    case 'S': return static_cast<uint8_t>(KeyF1 + 3);
    case 'Z': return KeyShiftTab;
    default: return 0;
  }
}

// xterm's modifier parameter is 1 + a bit set (shift 1, alt 2, ctrl 4, meta 8).
bool HasCtrl(int modifier) { return modifier >= 2 && ((modifier - 1) & 4) != 0; }

struct Params {
  int value[8] = {};
  int count = 0;
};

// Reads the parameter bytes (digits, ';', ':') from `i`; returns the index of
// the first other byte.
size_t ReadParams(std::string_view b, size_t i, Params& p) {
  bool any = false;
  bool sub = false;  // after ':' the digits belong to a sub-parameter we ignore
  for (; i < b.size(); ++i) {
    char c = b[i];
    if (c >= '0' && c <= '9') {
      if (!sub && p.count < 8) p.value[p.count] = std::min(p.value[p.count] * 10 + (c - '0'), 100000);
      any = true;
    } else if (c == ';') {
      if (p.count < 8) ++p.count;
      sub = false;
      any = true;
    } else if (c == ':') {
      sub = true;
      any = true;
    } else {
      break;
    }
  }
  if (any && p.count < 8) ++p.count;
  return i;
}

DecodedInput MouseReport(int button, int col, int row, bool press, size_t used) {
  if (button & 128) return SkipOf(used);  // extra buttons
  if (button & 64) {                      // the wheel
    if (!press) return SkipOf(used);
    static constexpr uint8_t kWheel[4] = {MouseUp, MouseDown, MouseLeft, MouseRight};
    return KeyAt(kWheel[button & 3], used);
  }
  if (button & 32) return MoveTo(col, row, used);
  if (!press) return SkipOf(used);
  switch (button & 3) {
    case 0: return KeyAt(MouseLeftButton, used);
    case 2: return KeyAt(MouseRightButton, used);
    default: return SkipOf(used);
  }
}

// ESC [ ... : keys, mouse reports, and replies that give no key.
DecodedInput DecodeCsi(std::string_view b, bool complete) {
  size_t i = 2;
  if (i >= b.size()) return complete ? SkipOf(b.size()) : NeedMore();
  if (b[i] == 'M') {  // X10 mouse report: three bytes, each value + 32
    if (b.size() < 6) return complete ? SkipOf(b.size()) : NeedMore();
    int button = static_cast<uint8_t>(b[3]) - 32;
    int col = static_cast<uint8_t>(b[4]) - 32;
    int row = static_cast<uint8_t>(b[5]) - 32;
    return MouseReport(button, col, row, (button & 3) != 3 || (button & 96) != 0, 6);
  }
  if (b[i] == '[') {  // Linux console F1-F5: ESC [ [ A ... ESC [ [ E
    if (b.size() < 4) return complete ? SkipOf(b.size()) : NeedMore();
    char f = b[3];
    if (f >= 'A' && f <= 'E') return KeyAt(static_cast<uint8_t>(KeyF1 + (f - 'A')), 4);
    return SkipOf(3);
  }
  char prefix = 0;
  if (b[i] >= '<' && b[i] <= '?') prefix = b[i++];
  Params p;
  i = ReadParams(b, i, p);
  // rxvt ends shifted keys with '$', which elsewhere would be an intermediate byte.
  if (prefix == 0 && i < b.size() && b[i] == '$') return KeyOrSkip(TildeKey(p.value[0]), i + 1);
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;  // intermediate bytes
  if (i >= b.size()) {
    if (complete || b.size() > kLongestSequence) return SkipOf(b.size());
    return NeedMore();
  }
  char f = b[i];
  size_t used = i + 1;
  if (f < 0x40 || f > 0x7E) return SkipOf(i);  // broken off; what follows is read afresh
  if (prefix == '<') {
    if ((f == 'M' || f == 'm') && p.count >= 3) return MouseReport(p.value[0], p.value[1], p.value[2], f == 'M', used);
    return SkipOf(used);
  }
  if (prefix != 0) return SkipOf(used);  // replies to queries
  switch (f) {
    case '~':
    case '^':
    case '@': return KeyOrSkip(TildeKey(p.value[0]), used);
    case 'a': return KeyAt(KeyUp, used);  // rxvt shifted arrows
    case 'b': return KeyAt(KeyDown, used);
    case 'c': return KeyAt(KeyRight, used);
    case 'd': return KeyAt(KeyLeft, used);
    case 'M':
      if (p.count >= 3) {  // urxvt mouse report: button + 32; col; row
        int button = p.value[0] - 32;
        return MouseReport(button, p.value[1], p.value[2], (button & 3) != 3 || (button & 96) != 0, used);
      }
      return SkipOf(used);
    default: return KeyOrSkip(LetterKey(f, HasCtrl(p.count >= 2 ? p.value[1] : 0)), used);
  }
}

// ESC O x: cursor and function keys in application mode, rxvt's Ctrl+arrows,
// and the keypad in application mode.
DecodedInput DecodeSs3(std::string_view b, bool complete) {
  Params p;
  size_t i = ReadParams(b, 2, p);
  if (i >= b.size()) {
    if (complete) return i == 2 ? KeyAt(AltLetterKey('O'), 2) : SkipOf(b.size());
    return NeedMore();
  }
  char f = b[i];
  size_t used = i + 1;
  int modifier = p.count >= 2 ? p.value[1] : p.value[0];
  switch (f) {
    case 'a': return KeyAt(KeyUp, used);
    case 'b': return KeyAt(KeyDown, used);
    case 'c': return KeyAt(KeyCtrlRight, used);
    case 'd': return KeyAt(KeyCtrlLeft, used);
    case 'M': return KeyAt(KeyEnter, used);
    case 'X': return KeyAt('=', used);
    default: break;
  }
  if (f >= 'j' && f <= 'y') {  // keypad * + , - . / 0-9
    static constexpr char kKeypad[] = "*+,-./0123456789";
    return KeyAt(static_cast<uint8_t>(kKeypad[f - 'j']), used);
  }
  if (f < 0x40 || f > 0x7E) return SkipOf(i);
  return KeyOrSkip(LetterKey(f, HasCtrl(modifier)), used);
}

// A character above ASCII: its code page byte, or skipped when it has none.
// A typed character beyond ASCII is read whole and dropped. Its code page 437
// byte (é is 130) would be the same number as a mouse move or an extended key
// (130 is MouseLeft, 160 Alt+D), so a rider typing "Café" would move the
// cursor instead; and no field of the program takes such characters anyway.
DecodedInput DecodeHighCharacter(std::string_view b, bool complete, bool utf8) {
  auto lead = static_cast<uint8_t>(b[0]);
  if (!utf8) return SkipOf(1);
  size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || lead >= 0xF8) return SkipOf(1);
  char32_t ch = lead & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    if (k >= b.size()) return complete ? SkipOf(b.size()) : NeedMore();
    auto c = static_cast<uint8_t>(b[k]);
    if ((c & 0xC0) != 0x80) return SkipOf(k);
    ch = (ch << 6) | (c & 0x3F);
  }
  return SkipOf(length);
}

DecodedInput DecodeBuiltIn(std::string_view b, bool complete, bool utf8) {
  auto c = static_cast<uint8_t>(b[0]);
  if (c == static_cast<uint8_t>(kEsc)) {
    if (b.size() == 1) return complete ? KeyAt(KeyEsc, 1) : NeedMore();
    auto n = static_cast<uint8_t>(b[1]);
    if (n == '[') return DecodeCsi(b, complete);
    if (n == 'O') return DecodeSs3(b, complete);
    if (n == static_cast<uint8_t>(kEsc)) return KeyAt(KeyEsc, 1);  // Esc pressed twice, or Alt + a sequence
    // The terminal sends Alt + key as Esc and the key.
    if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) return KeyAt(AltLetterKey(static_cast<char>(n)), 2);
    if (n >= 0x80) return SkipOf(1);
    return SkipOf(2);
  }
  if (c == 0x7F || c == 0x08) return KeyAt(KeyBackspace, 1);
  if (c == '\r' || c == '\n') return KeyAt(KeyEnter, 1);
  if (c == 0) return SkipOf(1);
  if (c < 0x80) return KeyAt(c, 1);
  return DecodeHighCharacter(b, complete, utf8);
}

}  // namespace

DecodedInput DecodeTerminalInput(std::string_view bytes, bool complete, const TerminalInputOptions& options) {
  if (bytes.empty()) return NeedMore();
  DecodedInput d = DecodeBuiltIn(bytes, complete, options.utf8);
  if (d.kind == DecodedInput::Event || bytes[0] != kEsc) return d;
  // Sequences the terminal's description knows and the built-in table does not.
  bool longer = false;
  for (const auto& [seq, key] : options.extraKeys) {
    if (seq.size() < 2 || seq[0] != kEsc) continue;
    if (bytes.substr(0, seq.size()) == seq) return KeyAt(key, seq.size());
    if (seq.size() > bytes.size() && std::string_view(seq).substr(0, bytes.size()) == bytes) longer = true;
  }
  if (longer && !complete) return NeedMore();
  return d;
}

std::vector<InputEvent> DecodeAll(std::string_view bytes, const TerminalInputOptions& options) {
  std::vector<InputEvent> events;
  while (!bytes.empty()) {
    DecodedInput d = DecodeTerminalInput(bytes, true, options);
    if (d.used == 0) break;
    if (d.kind == DecodedInput::Event) events.push_back(d.event);
    bytes.remove_prefix(d.used);
  }
  return events;
}

}  // namespace velomar
