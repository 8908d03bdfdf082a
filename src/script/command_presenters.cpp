// The presentation handlers by command id.
#include "script/command_presenters.h"

namespace tessaroy {

// An id past the table, such as kCount, is dropped silently.
void CCommandPresenters::Add(CommandId id, Handler handler) {
    const size_t i = size_t(id);
    if (i < m_handlers.size()) m_handlers[i] = std::move(handler);
}

// Overwrites handlers already set for these commands, so a command that needs its own must be
// added after its group.
void CCommandPresenters::AddGroup(CommandGroup group, const Handler& handler) {
    for (const CommandSpec& spec : AllCommands())
        if (spec.group == group && spec.presentation == Presentation::kShown) Add(spec.id, handler);
}

bool CCommandPresenters::Has(CommandId id) const {
    const size_t i = size_t(id);
    return i < m_handlers.size() && bool(m_handlers[i]);
}

// The empty test matters because calling an empty std::function throws.
bool CCommandPresenters::Run(CScriptData& data) const {
    const size_t i = size_t(data.Command());
    if (i >= m_handlers.size() || !m_handlers[i]) return false;
    m_handlers[i](data);
    return true;
}

}  // namespace tessaroy
