// CP932 conversion over glibc's iconv.
#include "platform/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace tessaroy {

namespace {

// Converts text between CP932 and UTF-8 through two shared iconv descriptors, one for each
// direction. Convert stops at the first bad character and reports how far it got, and the callers
// decide what follows: Cp932ToUtf8 puts in a replacement and goes on, Utf8ToCp932 gives up with
// the offset. SourceTextToGameText builds on the latter and then evens out the line ends.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; returns the number of input bytes consumed.
    size_t Convert(std::string_view in, std::string& out, bool& failed) {
        // A descriptor carries conversion state and is shared by all callers, so one conversion
        // must finish before the next begins.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns the descriptor to its initial state, clearing what an earlier failed call may
        // have left.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        failed = false;
        char buffer[1024];
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            size_t r = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buffer, dst - buffer);
            // E2BIG only means the 1024-byte buffer is full, so the loop goes round with an empty
            // one. Other errors leave the input position at the offending character, which gives
            // the count returned.
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                failed = true;
                break;
            }
        }
        return in.size() - left;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

Converter& FromCp932() {
    static Converter c("UTF-8", "CP932");
    return c;
}
Converter& ToCp932() {
    static Converter c("CP932", "UTF-8");
    return c;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 3 / 2);
    size_t pos = 0;
    while (pos < in.size()) {
        bool failed = false;
        pos += FromCp932().Convert(in.substr(pos), out, failed);
        if (!failed) break;
        // Skip the bad character: a lead byte with its trail, or one byte.
        unsigned char c = static_cast<unsigned char>(in[pos]);
        // At least one byte is skipped, so the loop always ends. A lead byte such as 0x81 takes
        // its trail along, unless it is the last byte of the input.
        pos += (IsSjisLead(c) && pos + 1 < in.size()) ? 2 : 1;
        out += "\xEF\xBF\xBD";
    }
    return out;
}

std::optional<std::string> Utf8ToCp932(std::string_view in, size_t* errorOffset) {
    std::string out;
    bool failed = false;
    size_t used = ToCp932().Convert(in, out, failed);
    if (failed) {
        if (errorOffset) *errorOffset = used;
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> SourceTextToGameText(std::string_view utf8, size_t* errorOffset) {
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    std::optional<std::string> sjis = Utf8ToCp932(utf8, errorOffset);
    if (!sjis) return std::nullopt;
    std::string out;
    out.reserve(sjis->size() + sjis->size() / 16);
    // Adds a CR only where none stands before the LF: "a\nb\r\n" becomes "a\r\nb\r\n".
    for (size_t i = 0; i < sjis->size(); ++i) {
        const char c = (*sjis)[i];
        // A trail byte is never 0x0A, so a byte-wise scan is safe.
        if (c == '\n' && (i == 0 || (*sjis)[i - 1] != '\r')) out += '\r';
        out += c;
    }
    return out;
}

}  // namespace tessaroy
