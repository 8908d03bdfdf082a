// Small helpers for walking and cutting CP932 text one character at a time: a character is two
// bytes when its first byte is a lead byte and a second byte follows, one byte otherwise.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text_codec.h"

namespace tessaroy {

// Length of the character at p (1 or 2). A lead byte with nothing after it is one byte, so a
// scan never steps past the end.
inline size_t SjisCharLen(const char* p, const char* end) {
    return (p + 1 < end && IsSjisLead(static_cast<unsigned char>(*p))) ? 2 : 1;
}

// Where the icon reference opened by the "{" at `open` ends: the first "}" that is a character
// of its own, so the trail byte of a two-byte character (that of "マ" is 0x7D) never closes
// it. npos when no such "}" follows.
inline size_t IconReferenceEnd(std::string_view text, size_t open) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin + open + 1; p < end;) {
        if (*p == '}') return static_cast<size_t>(p - begin);
        p += SjisCharLen(p, end);
    }
    return std::string_view::npos;
}

// The longest prefix of text that fits in maxBytes without splitting a character.
inline std::string_view SjisPrefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    const char* p = text.data();
    const char* end = p + text.size();
    size_t used = 0;
    while (p < end) {
        size_t n = SjisCharLen(p, end);
        if (used + n > maxBytes) break;
        used += n;
        p += n;
    }
    return text.substr(0, used);
}

// Copies text into a fixed NUL-terminated field of size N, cut at a character boundary.
// Returns false when the text had to be cut.
template <size_t N>
bool CopyField(char (&field)[N], std::string_view text) {
    std::string_view fit = SjisPrefix(text, N - 1);
    std::memset(field, 0, N);
    if (!fit.empty()) std::memcpy(field, fit.data(), fit.size());
    return fit.size() == text.size();
}

// The text of a fixed field up to its first NUL (or its whole size when it has none).
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Equal ignoring the case of ASCII letters; the trail byte of a two-byte character is compared
// exactly, so two different characters never compare equal.
inline bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (IsSjisLead(x) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// CP932 bytes of a UTF-8 literal written in the source (messages and default names). The
// literals are chosen to be representable; anything else would come back empty.
inline std::string Cp932(std::string_view utf8) {
    return Utf8ToCp932(utf8).value_or(std::string());
}

// Length of the well-formed UTF-8 character at p (2 to 4 bytes), or 0 when none starts there.
inline size_t Utf8SequenceLen(const unsigned char* p, const unsigned char* end) {
    size_t n = 0;
    unsigned lowest = 0x80, highest = 0xBF;  // the second byte's range
    if (*p >= 0xC2 && *p <= 0xDF) {
        n = 2;
    } else if (*p >= 0xE0 && *p <= 0xEF) {
        n = 3;
        if (*p == 0xE0) lowest = 0xA0;
        if (*p == 0xED) highest = 0x9F;
    } else if (*p >= 0xF0 && *p <= 0xF4) {
        n = 4;
        if (*p == 0xF0) lowest = 0x90;
        if (*p == 0xF4) highest = 0x8F;
    }
    if (n == 0 || static_cast<size_t>(end - p) < n) return 0;
    if (p[1] < lowest || p[1] > highest) return 0;
    for (size_t i = 2; i < n; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return n;
}

// Text for people (a log file, a terminal) from engine text that may mix the program's own UTF-8
// with CP932 names from the game's data: well-formed UTF-8 stays as it is, every other
// character is read as CP932.
inline std::string TextForPeople(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p++));
            continue;
        }
        if (size_t n = Utf8SequenceLen(p, end)) {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
            continue;
        }
        const char* c = reinterpret_cast<const char*>(p);
        const size_t n = SjisCharLen(c, reinterpret_cast<const char*>(end));
        out += Cp932ToUtf8(std::string_view(c, n));
        p += n;
    }
    return out;
}

}  // namespace tessaroy
