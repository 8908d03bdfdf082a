// CP932 CR LF fixtures from UTF-8 test text.
#include "support/cp932_text.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"

using namespace tessaroy;

// Converts test text to the game's encoding, adding a CR before each LF first, so input must not
// already hold CR LF. Unmappable text fails the test but still returns an empty string.
std::string GameText(std::string_view utf8) {
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::optional<std::string> cp = Utf8ToCp932(crlf);
    EXPECT_TRUE(cp.has_value()) << "not representable in CP932: " << utf8;
    return cp.value_or(std::string());
}

std::vector<uint8_t> GameBytes(std::string_view utf8) {
    std::string t = GameText(utf8);
    return std::vector<uint8_t>(t.begin(), t.end());
}
