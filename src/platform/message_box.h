// Message boxes. With a display they are native dialogs; headless, each is written to standard
// error as one line "messagebox: CAPTION: TEXT -> ANSWER" and answered by a policy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/messages.h"

namespace tessaroy {

// Buttons and icons (combine one of each).
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
constexpr uint32_t MB_YESNOCANCEL = 0x0003;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_ICONHAND = 0x0010;  // stop
constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
constexpr uint32_t MB_ICONQUESTION = 0x0020;
constexpr uint32_t MB_ICONEXCLAMATION = 0x0030;
constexpr uint32_t MB_ICONINFORMATION = 0x0040;
// The second button (Cancel, No) is the one Enter presses.
constexpr uint32_t MB_DEFBUTTON2 = 0x0100;

// Answers.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// Text and caption are CP932, as the engine holds them. A null caption means the default
// caption "Error". Returns the answer.
int32_t ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                       uint32_t flags);

// kSilent (tools): answered like kHeadless and written nowhere; an observer still sees each box.
enum class MessageBoxMode { kNative, kHeadless, kSilent };
void SetMessageBoxMode(MessageBoxMode mode);
MessageBoxMode GetMessageBoxMode();
// The headless answer: IDOK, IDCANCEL, IDYES or IDNO. A box without that button gets its
// nearest equivalent (OK for yes, Cancel for no, and so on).
void SetHeadlessAnswer(int32_t answer);

// Tests and tools may watch every box shown (UTF-8 caption and text).
using MessageBoxObserver = std::function<void(const std::string& caption, const std::string& text,
                                              int32_t answer)>;
void SetMessageBoxObserver(MessageBoxObserver observer);

}  // namespace tessaroy
