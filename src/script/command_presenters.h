// The presentation half of the command table: for each command id, the handler that carries
// out what the script asked once the parser handler has answered. Each group registers its own
// handlers from its own file (the scene composer's, the windows', the choices', the sound and
// system commands' of the main game task), so no part of the program matches command names
// again.
#pragma once

#include <array>
#include <functional>

#include "script/command_table.h"

namespace tessaroy {

class CCommandPresenters {
public:
    using Handler = std::function<void(CScriptData& data)>;

    // The handler of one command; a later one replaces an earlier one.
    void Add(CommandId id, Handler handler);
    // The same handler for every command of the group that the presentation side carries out.
    void AddGroup(CommandGroup group, const Handler& handler);
    bool Has(CommandId id) const;
    // Runs the handler of the command the script data last parsed; false when it has none.
    bool Run(CScriptData& data) const;

private:
    std::array<Handler, size_t(CommandId::kCount)> m_handlers;
};

}  // namespace tessaroy
