// Test fixtures for script and table text: written in UTF-8 with LF in the tests, turned into
// the CP932 with CR LF that the game's files hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 to CP932, every LF becoming CR LF. Fails the calling test on unmappable text.
std::string GameText(std::string_view utf8);
std::vector<uint8_t> GameBytes(std::string_view utf8);
