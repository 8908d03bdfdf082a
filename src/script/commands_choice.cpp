// Choice commands: the parser's side fills and clears the text and mask choice records of the
// story state; opening the choices is the presentation side's. Record numbers outside the
// tables are refused.
#include <cstring>
#include <string>

#include "core/sjis.h"
#include "script/command_table.h"

namespace tessaroy {

namespace {

// Reads the record number from argument 0. *n is written even when the number is refused, so
// callers may use it as an array index only after a true result.
bool Index(CScriptData& d, int limit, int32_t* n) {
    *n = d.ArgValue(0);
    if (*n >= 0 && *n < limit) return true;
    d.ReportError("choice number " + std::to_string(*n) + " outside 0.." +
                  std::to_string(limit - 1) + "; ignored");
    return false;
}

// N comes from the destination array, so the limit in the message follows the record's own size. A
// text that is too long is kept in its cut form and the command carries on.
template <size_t N>
void Field(CScriptData& d, char (&dest)[N], std::string_view text, const char* what) {
    if (!CopyField(dest, text))
        d.ReportError(std::string(what) + " longer than " + std::to_string(N - 1) + " bytes; cut");
}

StepResult SltAdd(CScriptData& d) {
    int32_t n;
    if (!Index(d, kChoiceCount, &n)) return StepResult::kIgnored;
    ChoiceRecord& c = d.State().choices[n];
    // Clearing first means that adding a number again replaces the old choice whole, with nothing
    // left of a longer label or text.
    std::memset(&c, 0, sizeof c);
    c.index = static_cast<uint8_t>(n);
    Field(d, c.label, d.Arg(1), "choice label");
    Field(d, c.text, d.Arg(2), "choice text");
    return StepResult::kExecute;
}

StepResult SltDel(CScriptData& d) {
    ScriptState& s = d.State();
    // The word has to be tested before Index, which would read it as a number.
    if (d.ArgIs(0, "all")) {
        std::memset(s.choices, 0, sizeof s.choices);
        return StepResult::kExecute;
    }
    int32_t n;
    if (!Index(d, kChoiceCount, &n)) return StepResult::kIgnored;
    std::memset(&s.choices[n], 0, sizeof s.choices[n]);
    return StepResult::kExecute;
}

// Both kinds of choice raise the same flag; only the step result tells the text choice from the
// mask choice.
StepResult SltRun(CScriptData& d) {
    d.State().choiceRequested = 1;
    return StepResult::kChoice;
}

StepResult SltMaskAdd(CScriptData& d) {
    int32_t n;
    if (!Index(d, kMaskChoiceCount, &n)) return StepResult::kIgnored;
    MaskChoiceRecord& c = d.State().maskChoices[n];
    std::memset(&c, 0, sizeof c);
    // A cleared record also has index 0, so this flag is what tells mask choice 0 from an unused
    // record.
    c.active = 1;
    c.index = static_cast<uint8_t>(n);
    Field(d, c.label, d.Arg(1), "choice label");
    // Each colour value keeps only its low 8 bits: 256 becomes 0 and -1 becomes 255.
    c.r = static_cast<uint8_t>(d.ArgValue(2));
    c.g = static_cast<uint8_t>(d.ArgValue(3));
    c.b = static_cast<uint8_t>(d.ArgValue(4));
    return StepResult::kExecute;
}

StepResult SltMaskDel(CScriptData& d) {
    ScriptState& s = d.State();
    if (d.ArgIs(0, "all")) {
        std::memset(s.maskChoices, 0, sizeof s.maskChoices);
        return StepResult::kExecute;
    }
    int32_t n;
    if (!Index(d, kMaskChoiceCount, &n)) return StepResult::kIgnored;
    std::memset(&s.maskChoices[n], 0, sizeof s.maskChoices[n]);
    return StepResult::kExecute;
}

StepResult SltMaskRun(CScriptData& d) {
    d.State().choiceRequested = 1;
    return StepResult::kMaskChoice;
}

// The picture name lives outside the mask records, so SltMaskDel leaves it in place, even with
// "all".
StepResult SltMaskSet(CScriptData& d) {
    Field(d, d.State().maskImage, d.Arg(0), "mask picture name");
    return StepResult::kExecute;
}

// Entries that name no presentation take the default kShown, so the two Run commands and
// SltMaskSet also go to the presentation side.
const CommandSpec kCommands[] = {
    {"SltAdd", CommandId::kSltAdd, SltAdd, Presentation::kParsed},
    {"SltDel", CommandId::kSltDel, SltDel, Presentation::kParsed},
    {"SltRun", CommandId::kSltRun, SltRun},
    {"SltMaskAdd", CommandId::kSltMaskAdd, SltMaskAdd, Presentation::kParsed},
    {"SltMaskDel", CommandId::kSltMaskDel, SltMaskDel, Presentation::kParsed},
    {"SltMaskRun", CommandId::kSltMaskRun, SltMaskRun},
    {"SltMaskSet", CommandId::kSltMaskSet, SltMaskSet},
};

}  // namespace

std::span<const CommandSpec> ChoiceCommands() {
    return kCommands;
}

}  // namespace tessaroy
