// The presentation side of the window commands: what WinFrame, WinClear, WinPos, WinSetPry,
// WinMode, MesPos and WinImage do to the window parts once the parser has changed the window
// records. The main game task adds them to its presenter table with AddWindowPresenters.
#pragma once

#include <functional>

namespace tessaroy {

class CCommandPresenters;
class CMesWinDraw;
class CSceneComposer;

struct WindowPresenterContext {
    CSceneComposer* composer = nullptr;  // the system layers' pictures
    CMesWinDraw* windows = nullptr;
    std::function<bool()> hiddenSkip;     // no pictures are drawn while it runs
    std::function<void()> requestRedraw;  // the frame image must be composed again
    std::function<bool()> pageWasRead;    // the read flags' note for the page shown
};

void AddWindowPresenters(CCommandPresenters& presenters, WindowPresenterContext context);

}  // namespace tessaroy
