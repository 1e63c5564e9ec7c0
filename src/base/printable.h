#pragma once
#include <string>
#include <string_view>

// `text` as it may safely reach a terminal or a window: every control
// character (below 0x20, 0x7f, and the C1 controls U+0080 to U+009F) and every
// byte that is not part of well-formed UTF-8 written as \xHH, with \n, \r and
// \t as such. Printable UTF-8 stays as it is, so a text that is already
// printable comes back unchanged. For names and texts read from files,
// folders or the command line before they go into a message.
std::string printable(std::string_view text);
