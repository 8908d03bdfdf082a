// Shift-JIS (code page 932) and UTF-8. Engine text stays CP932 bytes everywhere; these convert
// only at the boundary: file names, the window title, message boxes, the UI and tool input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaroy {

// Invalid or unmappable bytes become U+FFFD, so display text never fails.
std::string Cp932ToUtf8(std::string_view cp932);

// Converts UTF-8 to CP932. On a character CP932 cannot hold (or bad UTF-8) returns nullopt and,
// when errorOffset is given, the byte offset of the offending character in the input.
std::optional<std::string> Utf8ToCp932(std::string_view utf8, size_t* errorOffset = nullptr);

// Text a game's maker wrote (UTF-8, LF or CR LF line ends, an optional byte-order mark) as the
// game reads it: CP932 with CR LF. On a character CP932 cannot hold (or bad UTF-8) returns
// nullopt and, when errorOffset is given, its byte offset in the text without the mark.
std::optional<std::string> SourceTextToGameText(std::string_view utf8,
                                                size_t* errorOffset = nullptr);

// True when the byte starts a two-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace tessaroy
