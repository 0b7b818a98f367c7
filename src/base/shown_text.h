// Texts that come from outside the program (file and path names, option
// values, lines of files, reasons quoted from libraries) as a message may show
// them. A control character printed raw is a command to the terminal (ESC ] 0;
// retitles the window, ESC [ 2 J clears it), and a line end would split a
// one-line message, so every message shows such texts through ShownText.
#pragma once
#include <string>
#include <string_view>

namespace velomar {

// The text with every control character (C0, DEL and the C1 controls
// U+0080-U+009F) and every byte that is not part of valid UTF-8 shown as '?';
// all else is kept as it is.
std::string ShownText(std::string_view text);

}  // namespace velomar
