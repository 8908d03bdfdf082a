// The game's application object.
#include "app/adv_system_app.h"

#include "app/app_text.h"
#include "app/error_log.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "resources/menus.h"

CAdvSystemApp* AdvApp() {
    return static_cast<CAdvSystemApp*>(App());
}

CAdvSystemApp::CAdvSystemApp(CommandLine commandLine) : m_commandLine(std::move(commandLine)) {}

CAdvSystemApp::~CAdvSystemApp() {
    // The menus must not outlive their place on the window.
    if (m_window.Handle()) m_window.SetMenu(nullptr);
}

int32_t CAdvSystemApp::Main() {
    int32_t status = CheckSingleInstance();
    if (status != kExitOk) return status;
    if (!ReadInstallation()) return kExitFailed;
    StartupGlobals& g = Globals();
    g.title = WindowTitle();
    g.className = kWindowClassName;
    g.commandLine = m_commandLine.text;
    Create(kWidth, kHeight, kBackBufferMemory, FindUseDib(m_commandLine.text));
    return StartupFailed() ? kExitFailed : kExitOk;
}

int32_t CAdvSystemApp::CheckSingleInstance() {
    const std::string caption = WindowTitle();
    if (CInstanceLock::IsHeld(kLauncherLockName)) {
        ShowMessageBox(
            nullptr,
            Sjis("起動メニューが起動されています、起動メニューを終了して再度起動して下さい。"),
            caption, MB_OK | MB_ICONSTOP);
        return kExitFailed;
    }
    if (!m_instanceLock.Acquire(kAppLockName)) {
        // A copy is already running (or the lock cannot be made at all: then say so, since
        // ending without a word would look like a crash).
        if (!CInstanceLock::IsHeld(kAppLockName)) {
            ErrorLog().Printf("single-instance lock %s cannot be made",
                              CInstanceLock::LockPath(kAppLockName).c_str());
            std::fprintf(stderr, "tessaroy: cannot make the lock file %s\n",
                         CInstanceLock::LockPath(kAppLockName).c_str());
            return kExitFailed;
        }
        return kExitAlreadyRunning;
    }
    return kExitOk;
}

bool CAdvSystemApp::ReadInstallation() {
    std::string file =
        m_commandLine.installFile.empty() ? UserInstallationFile() : m_commandLine.installFile;
    std::string why;
    auto inst = ::ReadInstallation(file, &why);
    if (!inst) {
        ErrorLog().Printf("installation: %s", why.c_str());
        ShowMessageBox(nullptr, Sjis("『テッサロイ』がインストールされていません。"), WindowTitle(),
                       MB_OK | MB_ICONSTOP);
        return false;
    }
    m_install = *inst;
    return true;
}

void CAdvSystemApp::Run() {
    m_appWidth = m_width;
    m_appHeight = m_height;
    if (!StartUp()) {
        m_startupFailed = 1;
        return;
    }
    while (RunFrame()) {
    }
    Shutdown();
}

bool CAdvSystemApp::StartUp() {
    // The data root, the archives and tables, and the settings file come first here once
    // those parts exist; a missing required archive ends the start-up.
    m_transitionRunning = 0;
    LoadMenuBar();
    // The two application sound channels are bound here.
    ApplyScreenSetting();
    // The read flags are loaded here.
    m_tasks.Sweep();
    // The drawing front end joins the task list here (priority 0xFFFFFFFE), then the glyph
    // renderer is prepared and the title screen started.
    return true;
}

void CAdvSystemApp::LoadMenuBar() {
    m_menuBar = LoadMenuResource(IDR_MENU_MAIN);
    m_popupMenu = LoadMenuResource(IDR_MENU_POPUP);
    m_window.SetMenu(m_menuBar.get());
    m_window.Platform().SetArrowCursor();
}

void CAdvSystemApp::ApplyScreenSetting() {
    if (m_commandLine.fullScreen >= 0) m_fullScreenSetting = m_commandLine.fullScreen;
    UpdateScreenMarks();
    if (m_fullScreenSetting == 1) SetFullScreen(1);
}

void CAdvSystemApp::Shutdown() {
    if (m_displayMode.IsFullScreen()) SetFullScreen(0);
    // The system data and the read flags are saved here.
    m_instanceLock.Release();
    // Then the game runner returns to the title and the application sound channels stop.
}

void CAdvSystemApp::SetFullScreen(int32_t on) {
    on = on ? 1 : 0;
    if (m_displayMode.IsFullScreen() == on) return;
    m_displayMode.SwitchScreen(on);
    UpdateScreenMarks();
}

void CAdvSystemApp::UpdateScreenMarks() {
    if (!m_menuBar) return;
    CMenu* option = m_menuBar->SubMenu(1);
    CMenu* screen = option ? option->SubMenu(0) : nullptr;
    if (!screen) return;
    bool full = m_displayMode.IsFullScreen() != 0;
    screen->CheckItem(ID_SCREEN_FULL, full);
    screen->CheckItem(ID_SCREEN_WINDOW, !full);
}

int32_t CAdvSystemApp::ConfirmExit() {
    const std::string title = Globals().title.empty() ? WindowTitle() : Globals().title;
    int32_t answer = ShowMessageBox(m_window.Handle(), title + Sjis("を終了します、宜しいですか？"),
                                    title, MB_OKCANCEL | MB_ICONINFORMATION);
    if (answer != IDOK) return 0;
    // A running movie is stopped here.
    m_window.Destroy();
    PostQuitMessage(0);
    return 1;
}

void CAdvSystemApp::ShowVersion() {
    const std::string title = WindowTitle();
    ShowMessageBox(m_window.Handle(), title + " Version 1.2", title, MB_OK | MB_ICONINFORMATION);
}

void CAdvSystemApp::HandleCommand(uint32_t id) {
    switch (id) {
        case ID_EXIT:
            ConfirmExit();
            break;
        case ID_SCREEN_WINDOW:
        case ID_POPUP_SCREEN_WINDOW:
            SetFullScreen(0);
            m_fullScreenSetting = 0;
            break;
        case ID_SCREEN_FULL:
        case ID_POPUP_SCREEN_FULL:
            SetFullScreen(1);
            m_fullScreenSetting = 1;
            break;
        case ID_VERSION:
            ShowVersion();
            break;
        default:
            break;
    }
}

int32_t CAdvSystemApp::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_ACTIVATEAPP:
            if (wParam == 0) SetFullScreen(0);
            return 0;
        case WM_SETCURSOR:
            if (LowWord(static_cast<uintptr_t>(lParam)) == HTCLIENT)
                m_window.Platform().SetArrowCursor();
            return 0;
        case WM_GETMINMAXINFO:
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                info->maxSize = POINT{2000, 2000};
                info->maxTrackSize = POINT{2000, 2000};
            }
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == VK_RETURN) {
                if (m_fullScreenSetting == 1) {
                    SetFullScreen(0);
                    m_fullScreenSetting = 0;
                } else {
                    SetFullScreen(1);
                    m_fullScreenSetting = 1;
                }
            }
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    ConfirmExit();
                    return 1;
                case SC_SCREENSAVE:
                    return 1;
                default:
                    return 0;
            }
        case WM_COMMAND:
            HandleCommand(static_cast<uint32_t>(wParam));
            return 0;
        default:
            return 0;
    }
}
