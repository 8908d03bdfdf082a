// What the drawing front end needs of the window's display mode: whether it is full screen,
// the height of the menu bar shown over the picture, whether a switch is under way, and a way
// to ask for a switch. The application's display mode answers it.
#pragma once

#include <cstdint>

namespace tessaroy {

class IScreenMode {
public:
    virtual ~IScreenMode() = default;
    virtual int32_t IsFullScreen() const = 0;
    virtual int32_t ShownMenuHeight() const = 0;
    virtual int32_t Switching() const = 0;
    // Between window (0) and full screen (1).
    virtual void SwitchScreen(int32_t fullScreen) = 0;
};

}  // namespace tessaroy
