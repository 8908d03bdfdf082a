// Conditions and jumps: If, Jump, JumpR (a call with a return address), Return, JumpClear.
#include <algorithm>
#include <cstring>

#include "core/sjis.h"
#include "platform/message_box.h"
#include "script/command_table.h"

namespace tessaroy {

namespace {

// One condition of If: left operand, operator of "=!<>" characters, right operand.
bool Condition(const CScriptData& d, std::string_view c) {
    ConditionParts parts = SplitCondition(c);
    int32_t a = d.EvalArg(parts.left), b = d.EvalArg(parts.right);
    std::string_view op = parts.op;
    // Only the first character counts here, so "=" and "==" both test equality. The other
    // operators must match whole.
    if (!op.empty() && op[0] == '=') return a == b;
    if (op == "!=") return a != b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    // A missing or unknown operator, such as "<>", makes the condition false, so it cannot cause a
    // jump by itself.
    return false;
}

// Argument 0 is the label; conditions stand at 1, 3, 5 and connectors at 2, 4. A connector that
// begins with '|' means or, any other means and, and "and" binds tighter.
StepResult If(CScriptData& d) {
    if (d.ArgCount() == 0) return StepResult::kNothing;
    bool group = true;
    // With a & b | c, where only c is true: a makes the group false, b cannot jump, and the '|'
    // after b starts a new group. Then c is true with no connector behind it, so the jump is made.
    for (int i = 1; i < d.ArgCount(); i += 2) {
        bool hasConnector = i + 1 < d.ArgCount();
        bool orNext = hasConnector && !d.Arg(i + 1).empty() && d.Arg(i + 1)[0] == '|';
        if (!Condition(d, d.Arg(i)))
            group = false;
        else if (group && (!hasConnector || orNext)) {
            d.GotoLabel(d.Arg(0));
            return StepResult::kJumped;
        }
        if (orNext) group = true;
    }
    return StepResult::kNothing;
}

StepResult Jump(CScriptData& d) {
    // The other script is loaded before the label is sought; if loading fails, no jump is made.
    if (!d.Arg(1).empty() && d.LoadScript(std::string(d.Arg(1))) == 0) return StepResult::kIgnored;
    d.GotoLabel(d.Arg(0));
    return StepResult::kJumped;
}

StepResult JumpR(CScriptData& d) {
    ScriptState& s = d.State();
    // The last slot is never filled: a stack size of 8 would allow 7 open calls.
    if (s.jumpDepth + 1 >= kJumpStackSize) {
        d.ShowError("JumpRのスタック数がオーバーしました。", true);
        return StepResult::kIgnored;
    }
    uint32_t depth = s.jumpDepth;
    // Name and position are saved before LoadScript, while they still describe the calling script.
    CopyField(s.jumpNames[depth], d.ScriptName());
    s.jumpPositions[depth] = s.position;
    s.jumpDepth = depth + 1;
    if (!d.Arg(1).empty() && d.LoadScript(std::string(d.Arg(1))) == 0) {
        // The call did not happen, so it leaves no return address behind.
        std::memset(s.jumpNames[depth], 0, sizeof s.jumpNames[depth]);
        s.jumpPositions[depth] = 0;
        s.jumpDepth = depth;
        return StepResult::kIgnored;
    }
    d.GotoLabel(d.Arg(0));
    return StepResult::kJumped;
}

StepResult Return(CScriptData& d) {
    ScriptState& s = d.State();
    if (s.jumpDepth == 0) {
        d.ShowError("JumpRのスタック数とReturnが一致しません。", true);
        return StepResult::kIgnored;
    }
    uint32_t depth = s.jumpDepth - 1;
    // The name is copied out of the state before LoadScript runs. The depth drops only after a
    // successful load, so a failed one keeps the return address.
    std::string name(FieldText(s.jumpNames[depth]));
    uint32_t position = s.jumpPositions[depth];
    if (d.LoadScript(name) == 0) return StepResult::kIgnored;
    s.jumpDepth = depth;
    // Set after the load so that the saved position is the one that stands; the ordinal is then
    // worked out from it.
    s.position = position;
    d.SetCurrentKwOrdinal(d.Script().KwOrdinal(position));
    return StepResult::kJumped;
}

StepResult JumpClear(CScriptData& d) {
    ScriptState& s = d.State();
    std::memset(s.jumpNames, 0, sizeof s.jumpNames);
    std::memset(s.jumpPositions, 0, sizeof s.jumpPositions);
    s.jumpDepth = 0;
    return StepResult::kExecute;
}

const CommandSpec kCommands[] = {
    {"If", CommandId::kIf, If, Presentation::kParsed},
    {"Jump", CommandId::kJump, Jump, Presentation::kParsed},
    {"JumpR", CommandId::kJumpR, JumpR, Presentation::kParsed},
    {"Return", CommandId::kReturn, Return, Presentation::kParsed},
    {"JumpClear", CommandId::kJumpClear, JumpClear, Presentation::kParsed},
};

}  // namespace

// "a >= 1 0" splits into "a ", ">=" and "10": the left operand keeps its spaces. With no operator
// the whole text is left and the rest is empty. The two views point into the caller's text and
// must not outlive it.
ConditionParts SplitCondition(std::string_view c) {
    auto isOp = [](char ch) { return ch == '=' || ch == '!' || ch == '<' || ch == '>'; };
    size_t opStart = 0;
    const char* end = c.data() + c.size();
    while (opStart < c.size() && !isOp(c[opStart])) opStart += SjisCharLen(c.data() + opStart, end);
    // Keeps the start within the text even if the last character step went beyond it, since substr
    // throws on a start past the end.
    opStart = std::min(opStart, c.size());
    size_t opEnd = opStart;
    while (opEnd < c.size() && isOp(c[opEnd])) ++opEnd;
    ConditionParts parts{c.substr(0, opStart), c.substr(opStart, opEnd - opStart), {}};
    for (char ch : c.substr(opEnd))
        if (ch != ' ') parts.right += ch;
    return parts;
}

std::span<const CommandSpec> FlowCommands() {
    return kCommands;
}

}  // namespace tessaroy
