// Message boxes over SDL's native dialog, or headless on standard error.
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/text_codec.h"

namespace tessaroy {

namespace {
// Shows a box in one of three ways and returns the id of the chosen button. ShowMessageBox
// converts the CP932 strings, copies the shared settings under this mutex, then either works out
// an answer from the headless policy or asks SDL, and finally tells the observer. A setting
// changed from another thread affects only boxes that have not yet made their copy.
std::mutex g_mutex;
MessageBoxMode g_mode = MessageBoxMode::kNative;
int32_t g_headlessAnswer = IDOK;
MessageBoxObserver g_observer;

const char* AnswerWord(int32_t a) {
    switch (a) {
        case IDOK: return "ok";
        case IDCANCEL: return "cancel";
        case IDYES: return "yes";
        case IDNO: return "no";
        default: return "?";
    }
}

// The policy's answer mapped onto the buttons the box actually has.
int32_t HeadlessAnswer(uint32_t flags, int32_t want) {
    // The low four bits choose the button set. With flags 0x24 (yes/no plus the question icon) the
    // set is 4, so a wanted IDOK becomes IDYES and a wanted IDCANCEL becomes IDNO.
    uint32_t buttons = flags & 0x0F;
    bool positive = want == IDOK || want == IDYES;
    switch (buttons) {
        case MB_OKCANCEL: return positive ? IDOK : IDCANCEL;
        case MB_YESNO: return positive ? IDYES : IDNO;
        case MB_YESNOCANCEL: return want == IDCANCEL ? IDCANCEL : (positive ? IDYES : IDNO);
        default: return IDOK;
    }
}
}  // namespace

void SetMessageBoxMode(MessageBoxMode mode) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_mode = mode;
}
MessageBoxMode GetMessageBoxMode() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_mode;
}
void SetHeadlessAnswer(int32_t answer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_headlessAnswer = answer;
}
void SetMessageBoxObserver(MessageBoxObserver observer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_observer = std::move(observer);
}

int32_t ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                       uint32_t flags) {
    std::string utext = Cp932ToUtf8(text);
    // Only a null data pointer selects the default; a caption of zero length with a real pointer
    // is converted as it is.
    std::string ucaption = caption.data() ? Cp932ToUtf8(caption) : std::string("Error");
    MessageBoxMode mode;
    int32_t want;
    MessageBoxObserver observer;
    {
        // The lock ends before the dialog and the observer run: the mutex is not recursive, so an
        // observer calling one of the setters would otherwise deadlock, and other threads would
        // wait as long as the box is open.
        std::lock_guard<std::mutex> lock(g_mutex);
        mode = g_mode;
        want = g_headlessAnswer;
        observer = g_observer;
    }
    int32_t answer;
    if (mode == MessageBoxMode::kSilent) {
        answer = HeadlessAnswer(flags, want);
    } else if (mode == MessageBoxMode::kHeadless) {
        answer = HeadlessAnswer(flags, want);
        // One line per box: line breaks inside the text are shown as \n.
        std::string oneLine;
        for (char c : utext) {
            if (c == '\n') oneLine += "\\n";
            else if (c != '\r') oneLine += c;
        }
        std::fprintf(stderr, "messagebox: %s: %s -> %s\n", ucaption.c_str(), oneLine.c_str(),
                     AnswerWord(answer));
        std::fflush(stderr);
    } else {
        std::vector<SDL_MessageBoxButtonData> buttons;
        switch (flags & 0x0F) {
            case MB_OKCANCEL:
                // Enter and Escape both land on Cancel here, so OK has to be picked on purpose.
                if (flags & MB_DEFBUTTON2)
                    buttons = {{0, IDOK, "OK"},
                               {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                                    SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                IDCANCEL, "キャンセル"}};
                else
                    buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                               {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "キャンセル"}};
                break;
            case MB_YESNO:
                buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "はい"},
                           {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "いいえ"}};
                break;
            case MB_YESNOCANCEL:
                buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "はい"},
                           {0, IDNO, "いいえ"},
                           {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "キャンセル"}};
                break;
            default:
                buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                            IDOK, "OK"}};
        }
        // The icon in bits 4 to 7 is a value, not a set of flags: 0x30 is the exclamation mark
        // although it contains the bit of 0x10. The question icon, 0x20, falls through to
        // information.
        uint32_t icon = flags & 0xF0;
        SDL_MessageBoxData data{};
        data.flags = icon == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
        data.window = reinterpret_cast<SDL_Window*>(owner);
        // SDL gets bare pointers, so the strings and the button vector must outlive the call
        // below.
        data.title = ucaption.c_str();
        data.message = utext.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        // SDL writes the chosen button's id here, which is already one of the ID answers; below
        // zero means that no button was chosen.
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
            // No way to ask: report on standard error and take the cautious answer.
            std::fprintf(stderr, "messagebox: %s: %s\n", ucaption.c_str(), utext.c_str());
            pressed = (flags & 0x0F) == MB_OK ? IDOK : IDCANCEL;
        }
        answer = pressed;
    }
    if (observer) observer(ucaption, utext, answer);
    return answer;
}

}  // namespace tessaroy
