// Splitting a script into statements and labels.
#include "script/script_text.h"

#include <algorithm>
#include <cstdint>

#include "core/diagnostics.h"
#include "core/sjis.h"

namespace tessaroy {

namespace {
// Turns CP932 script text into statements and labels in one forward pass, then answers lookups on
// the result. Split looks at the character at p and takes one branch: line end, comment, command,
// label, speaker name or plain text run. Statements go through Push, which keeps the text, line
// and click-wait vectors in step, while a label only notes the index of the statement that follows
// it. GetStatement, FindLabel and KwOrdinal read those vectors and change nothing.
constexpr unsigned char kLead = 0x81, kOpenName = 0x79, kCloseName = 0x7A;  // 【 and 】

// p must be the first byte of a character. The casts matter because 0x81 is negative where plain
// char is signed and would then never equal kLead.
bool IsOpenName(std::string_view t, size_t p) {
    return p + 1 < t.size() && static_cast<unsigned char>(t[p]) == kLead &&
           static_cast<unsigned char>(t[p + 1]) == kOpenName;
}
bool IsCloseName(std::string_view t, size_t p) {
    return p + 1 < t.size() && static_cast<unsigned char>(t[p]) == kLead &&
           static_cast<unsigned char>(t[p + 1]) == kCloseName;
}
size_t CharLen(std::string_view t, size_t p) {
    return SjisCharLen(t.data() + p, t.data() + t.size());
}
}  // namespace

void CScriptText::Clear() {
    m_statements.clear();
    m_lines.clear();
    m_labels.clear();
    m_labelIndex.clear();
    // m_kwBefore is kept one entry longer than m_statements, so entry i counts the waits before
    // statement i and the last entry counts them all.
    m_kwBefore.assign(1, 0);
    m_firstEnd = SIZE_MAX;
}

// Statements "a", "<KW>", "b" leave m_kwBefore as 0, 0, 1, 1. The text is examined for "#" and for
// a wait before it is moved into the vector, since it can't be relied on afterwards. A "#" counts
// as an end marker only as the first byte of a statement.
void CScriptText::Push(std::string text, uint32_t line) {
    if (m_firstEnd == SIZE_MAX && !text.empty() && text[0] == '#') m_firstEnd = m_statements.size();
    const bool wait = ClickWaitAt(text.data(), text.data() + text.size());
    m_kwBefore.push_back(m_kwBefore.back() + (wait ? 1 : 0));
    m_statements.push_back(std::move(text));
    m_lines.push_back(line);
}

void CScriptText::Split(std::string_view t, std::string_view fileName) {
    Clear();
    const size_t n = t.size();
    size_t p = 0;
    uint32_t line = 1;
    // A CR ends a line; the LF after it belongs to it when it is there.
    auto skipLineEnd = [&](size_t& q) {
        // An LF without a CR before it is no line end: it isn't counted and stays in the text as
        // an ordinary character.
        ++line;
        ++q;
        if (q < n && t[q] == '\n') ++q;
    };
    while (p < n) {
        char c = t[p];
        if (c == '\r') {
            skipLineEnd(p);
            continue;
        }
        if (c == '/' && p + 1 < n && t[p + 1] == '/') {
            p += 2;
            while (p < n && t[p] != '\r') p += CharLen(t, p);
            if (p < n) skipLineEnd(p);
            continue;
        }
        if (c == '/' && p + 1 < n && t[p + 1] == '*') {
            uint32_t startLine = line;
            p += 2;
            bool closed = false;
            while (p < n) {
                if (t[p] == '*' && p + 1 < n && t[p + 1] == '/') {
                    p += 2;
                    closed = true;
                    break;
                }
                if (t[p] == '\r') ++line;
                p += CharLen(t, p);
            }
            if (!closed)
                ReportDataError(fileName, startLine, "comment \"/*\" without its end \"*/\"");
            continue;
        }
        if (c == '<') {
            uint32_t startLine = line;
            std::string buf;
            bool inParen = false, closed = false, overlong = false;
            size_t q = p;
            while (q < n) {
                size_t len = CharLen(t, q);
                char ch = t[q];
                if (len == 1) {
                    if (ch == '(')
                        inParen = true;
                    else if (ch == ')')
                        inParen = false;
                    else if (ch == '\r')
                        ++line;
                }
                if (buf.size() + len <= kStatementMax)
                    buf.append(t.data() + q, len);
                else
                    overlong = true;
                q += len;
                // A ">" inside parentheses belongs to an argument: in "<A (x>1)>" the first ">" is
                // passed over while inParen is set, and the second closes the command. inParen is
                // a flag, not a depth, so the first ")" clears it.
                if (len == 1 && ch == '>' && !inParen) {
                    closed = true;
                    break;
                }
            }
            p = q;
            // The scan has used up the rest of the text here, so splitting stops; statements
            // already pushed stay.
            if (!closed) {
                ReportDataError(fileName, startLine, "command without its end \">\"; dropped");
                break;
            }
            // The scan went on to the closing ">" although buf was full, so splitting resumes
            // behind the command and not in the middle of it.
            if (overlong) {
                ReportDataError(fileName, startLine,
                                "command longer than " + std::to_string(kStatementMax) +
                                    " bytes; dropped: " + buf.substr(0, 40));
                continue;
            }
            Push(std::move(buf), line);
            continue;
        }
        if (c == '[') {
            uint32_t startLine = line;
            size_t q = p + 1;
            while (q < n && t[q] != ']') {
                if (t[q] == '\r') ++line;
                // Whole characters are stepped over because the second byte of a CP932 character
                // can equal "]" (0x5D).
                q += CharLen(t, q);
            }
            if (q >= n) {
                ReportDataError(fileName, startLine, "label without its end \"]\"; dropped");
                break;
            }
            m_labels.emplace_back(t.substr(p + 1, q - p - 1));
            // In "<A>[x]<B>" label x gets index 1, the statement "<B>". A label at the very end
            // gets the statement count, for which GetStatement returns false.
            m_labelIndex.push_back(static_cast<uint32_t>(m_statements.size()));
            p = q + 1;
            continue;
        }
        if (IsOpenName(t, p)) {
            uint32_t startLine = line;
            std::string buf;
            bool overlong = false;
            size_t q = p;
            while (q < n) {
                size_t len = CharLen(t, q);
                // Tested before q moves on, so the closing bracket is still appended and the
                // statement holds the name with both brackets.
                bool close = IsCloseName(t, q);
                if (len == 1 && t[q] == '\r') ++line;
                if (buf.size() + len <= kStatementMax)
                    buf.append(t.data() + q, len);
                else
                    overlong = true;
                q += len;
                if (close) break;
            }
            if (overlong)
                ReportDataError(
                    fileName, startLine,
                    "speaker line longer than " + std::to_string(kStatementMax) + " bytes; cut");
            p = q;
            Push(std::move(buf), line);
            continue;
        }
        // A text run: up to the next command, label, slash or speaker name. Line breaks
        // inside it are dropped, so a paragraph becomes one statement; a run longer than a
        // statement continues in the next one.
        std::string buf;
        // Guarantees progress. A "/" that opens no comment also lands here, and breaking on it at
        // once would leave p unmoved forever. "a/b" therefore becomes the statements "a" and "/b".
        bool first = true;
        while (p < n) {
            char ch = t[p];
            if (!first && (ch == '<' || ch == '[' || ch == '/' || IsOpenName(t, p))) break;
            first = false;
            if (ch == '\r') {
                skipLineEnd(p);
                continue;
            }
            size_t len = CharLen(t, p);
            // The split falls between characters: with 1022 bytes in buf, a two-byte character
            // would make 1024, so it starts the next statement whole.
            if (buf.size() + len > kStatementMax) {
                ReportDataError(fileName, line,
                                "text longer than " + std::to_string(kStatementMax) +
                                    " bytes; continued in the next statement");
                Push(std::move(buf), line);
                buf.clear();
            }
            buf.append(t.data() + p, len);
            p += len;
        }
        Push(std::move(buf), line);
    }
}

// Either output pointer may be null, and both targets are untouched on false. The view points into
// m_statements, so it is valid only until the next Split or Clear.
bool CScriptText::GetStatement(int64_t index, std::string_view* text, uint32_t* line) const {
    if (index < 0 || static_cast<uint64_t>(index) >= m_statements.size() ||
        static_cast<uint64_t>(index) >= m_lines.size())
        return false;
    if (text) *text = m_statements[static_cast<size_t>(index)];
    if (line) *line = m_lines[static_cast<size_t>(index)];
    return true;
}

// The comparison is case-sensitive, and of labels with the same name the first in the script wins.
int32_t CScriptText::FindLabel(std::string_view name) const {
    for (size_t i = 0; i < m_labels.size(); ++i)
        if (m_labels[i] == name) return static_cast<int32_t>(m_labelIndex[i]);
    return -1;
}

int32_t CScriptText::KwOrdinal(uint32_t position) const {
    // A position past the end counts as the end; that index is valid because of the extra entry in
    // m_kwBefore. The marker test is strict, so a position on the "#" itself still gets a count
    // and only later ones give -1.
    size_t end = std::min<size_t>(position, m_statements.size());
    if (m_firstEnd < end) return -1;
    return m_kwBefore[end];
}

}  // namespace tessaroy
