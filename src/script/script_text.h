// A loaded script as the step loop sees it: the text split into statements (commands, speaker
// names and text runs, each with the line it ends on) and a table of labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaroy {

// Whether a click wait begins at p: "<" and the command name KW in any case, ended by its ">"
// or by the space before arguments, as the parser reads and runs it ("<KW>", "<kw>", "<KW >").
// The read flags count click waits by the same rule, so that every wait has a flag of its own.
inline bool ClickWaitAt(const char* p, const char* end) {
    return end - p >= 4 && p[0] == '<' && (p[1] == 'K' || p[1] == 'k') &&
           (p[2] == 'W' || p[2] == 'w') && (p[3] == '>' || p[3] == ' ');
}

class CScriptText {
public:
    // A statement holds at most this many bytes (the engine's 1024-byte statement buffer).
    static constexpr size_t kStatementMax = 1023;

    // Replaces the statements and labels by those of text. Problems (a command or label
    // without its end, an overlong command, a comment without its end) are reported with
    // fileName and the line.
    void Split(std::string_view text, std::string_view fileName);
    void Clear();

    // The statement at index with its line; false outside the script.
    bool GetStatement(int64_t index, std::string_view* text, uint32_t* line) const;
    // Statement index of the first label with exactly this name, or -1.
    int32_t FindLabel(std::string_view name) const;
    // The number of click waits ("<KW>") before position, so the k-th wait of a script has the
    // ordinal k once it has run; -1 when an end marker ("#") comes first.
    int32_t KwOrdinal(uint32_t position) const;

    size_t StatementCount() const { return m_statements.size(); }
    const std::string& Statement(size_t i) const { return m_statements[i]; }
    uint32_t Line(size_t i) const { return m_lines[i]; }
    size_t LabelCount() const { return m_labels.size(); }
    const std::string& LabelName(size_t i) const { return m_labels[i]; }
    uint32_t LabelIndex(size_t i) const { return m_labelIndex[i]; }

private:
    void Push(std::string text, uint32_t line);

    std::vector<std::string> m_statements;
    std::vector<uint32_t> m_lines;
    std::vector<std::string> m_labels;
    std::vector<uint32_t> m_labelIndex;
    // Click waits before each statement, and the first end marker, so that KwOrdinal (run at
    // every wait and jump) does not rescan the script.
    std::vector<int32_t> m_kwBefore = {0};
    size_t m_firstEnd = SIZE_MAX;
};

}  // namespace tessaroy
