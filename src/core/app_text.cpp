// The start-up globals and the window title.
#include "core/app_text.h"

namespace tessaroy {

StartupGlobals& Globals() {
    static StartupGlobals g;
    return g;
}

std::string WindowTitle() {
    return Sjis("『テッサロイ』");
}

}  // namespace tessaroy
