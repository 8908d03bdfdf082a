// The program's menus: the menu bar, the menu bar with the developer popup, and the popup
// menu shown on a right click during the story.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/menu.h"

namespace tessaroy {

constexpr uint32_t IDR_MENU_DEBUG = 101;
constexpr uint32_t IDR_MENU_POPUP = 116;
constexpr uint32_t IDR_MENU_MAIN = 117;

// Menu command ids.
enum MenuCommand : uint32_t {
    ID_MESSAGE_SKIP = 40010,
    ID_SAVE = 40011,
    ID_LOAD = 40012,
    ID_EXIT = 40013,
    ID_RETURN_TITLE = 40014,
    ID_SCREEN_WINDOW = 40015,
    ID_SCREEN_FULL = 40016,
    ID_SCRIPT_VIEWER = 40019,
    ID_TASK_VIEWER = 40021,
    ID_OPTION_WINDOW = 40032,
    ID_OPTION_MESSAGE = 40033,
    ID_OPTION_FONT = 40034,
    ID_OPTION_SOUND = 40035,
    ID_MUTE_BGM = 40037,
    ID_MUTE_SE = 40038,
    ID_EFFECT_SKIP = 40040,
    ID_UNREAD_SKIP = 40041,
    ID_MOUSE_FOLLOW = 40042,
    ID_VERSION = 40046,
    ID_POPUP_SCREEN_FULL = 40073,
    ID_POPUP_SCREEN_WINDOW = 40074,
    ID_POPUP_AUTO = 40078,
    ID_POPUP_MESSAGE_SKIP = 40079,
    ID_POPUP_LOAD = 40080,
    ID_POPUP_HIDE_WINDOW = 40082,
    ID_POPUP_MOUSE_FOLLOW = 40084,
    ID_POPUP_UNREAD_SKIP = 40085,
    ID_POPUP_EFFECT_SKIP = 40086,
    ID_POPUP_MUTE_VOICE = 40087,
    ID_POPUP_MUTE_SE = 40088,
    ID_POPUP_MUTE_BGM = 40089,
    ID_POPUP_OPTION_FONT = 40090,
    ID_POPUP_OPTION_MESSAGE = 40091,
    ID_POPUP_OPTION_WINDOW = 40092,
    ID_POPUP_OPTION_SOUND = 40093,
    ID_POPUP_RETURN_TITLE = 40094,
    ID_POPUP_RETURN_GAME = 40095,
    ID_MUTE_VOICE = 40101,
    ID_POPUP_SAVE = 40102,
    ID_HIDDEN_SKIP = 40103,
};

// The menu with that resource id, or null for an unknown id. The debug menu bar exists only in a
// build with the debug tools.
std::unique_ptr<CMenu> LoadMenuResource(uint32_t id);

}  // namespace tessaroy
