// The title screen bound to the application: its back buffer, transitions, sounds, variables,
// movie player, load dialog and exit confirmation.
#pragma once

#include <memory>

namespace tessaroy {

class CAdvSystemApp;
class CGameTitle;

// Name of the opening movie in the install folder's "Movie\".
constexpr const char* kOpeningMovie = "tessaroy_op.mpg";

std::unique_ptr<CGameTitle> MakeAppTitle(CAdvSystemApp& app);

}  // namespace tessaroy
