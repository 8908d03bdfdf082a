// Arithmetic on variables: Mov, Add, Sub, Mul, Div, Mod, Inc, Dec and Rnd. Results are computed
// wide and wrapped to 32 bits, so overflow wraps as two's complement arithmetic does and never
// traps.
#include <cstdint>
#include <string>

#include "core/random.h"
#include "script/command_table.h"

namespace tessaroy {

namespace {

int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

StepResult Store(CScriptData& d, int64_t value) {
    if (!d.Vars().SetVar(d.Arg(0), Wrap(value)))
        d.ReportError("variable \"" + std::string(d.Arg(0)) + "\" is not declared in num.csv");
    return StepResult::kExecute;
}

int64_t A(const CScriptData& d) {
    return d.ArgValue(0);
}
int64_t B(const CScriptData& d) {
    return d.ArgValue(1);
}

StepResult Mov(CScriptData& d) {
    return Store(d, B(d));
}
StepResult Add(CScriptData& d) {
    return Store(d, A(d) + B(d));
}
StepResult Sub(CScriptData& d) {
    return Store(d, A(d) - B(d));
}
StepResult Mul(CScriptData& d) {
    return Store(d, A(d) * B(d));
}
StepResult Div(CScriptData& d) {
    int64_t b = B(d);
    return Store(d, b == 0 ? 0 : A(d) / b);
}
StepResult Mod(CScriptData& d) {
    int64_t b = B(d);
    return Store(d, b == 0 ? 0 : A(d) % b);
}
StepResult Inc(CScriptData& d) {
    return Store(d, A(d) + 1);
}
StepResult Dec(CScriptData& d) {
    return Store(d, A(d) - 1);
}
StepResult Rnd(CScriptData& d) {
    int64_t low = d.ArgValue(1), high = d.ArgValue(2);
    int64_t span = high - low;
    int64_t r = Rand();
    // An empty range has only its lower bound; the number is still drawn, so the sequence
    // seen by the other users does not depend on the bounds.
    return Store(d, span == 0 ? low : low + r % span);
}

const CommandSpec kCommands[] = {
    {"Mov", CommandId::kMov, Mov, Presentation::kParsed},
    {"Add", CommandId::kAdd, Add, Presentation::kParsed},
    {"Sub", CommandId::kSub, Sub, Presentation::kParsed},
    {"Mul", CommandId::kMul, Mul, Presentation::kParsed},
    {"Div", CommandId::kDiv, Div, Presentation::kParsed},
    {"Mod", CommandId::kMod, Mod, Presentation::kParsed},
    {"Inc", CommandId::kInc, Inc, Presentation::kParsed},
    {"Dec", CommandId::kDec, Dec, Presentation::kParsed},
    {"Rnd", CommandId::kRnd, Rnd, Presentation::kParsed},
};

}  // namespace

std::span<const CommandSpec> VariableCommands() {
    return kCommands;
}

}  // namespace tessaroy
