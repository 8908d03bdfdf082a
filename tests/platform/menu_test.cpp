// The menu model and the program's menus: marks, greying, texts and lookups through submenus.
#include "platform/menu.h"

#include <gtest/gtest.h>

#include "core/app_text.h"
#include "resources/menus.h"

using namespace tessaroy;

namespace {

// Builds a small menu tree by hand, then loads the program's own menus by resource id, and checks
// both through the same calls. Commands are looked up by id from the bar down through nested
// popups, while SubMenu and ItemAt go by position within one menu.
TEST(Menu, ItemsAreFoundThroughSubmenusAndAnswerTheirPreviousState) {
    CMenu bar;
    CMenu& file = bar.AppendPopup("File");
    file.AppendItem(10, "Open").AppendSeparator().AppendItem(11, "Quit");
    CMenu& sub = file.AppendPopup("More");
    sub.AppendItem(12, "Deep");
    // The answer is the state before the call: 0 while item 12 is still unchecked, then 1 although
    // the second call changes nothing.
    EXPECT_EQ(bar.CheckItem(12, true), 0);
    EXPECT_EQ(bar.CheckItem(12, true), 1);
    EXPECT_TRUE(bar.FindItem(12)->checked);
    EXPECT_EQ(bar.EnableItem(11, false), 1);
    EXPECT_EQ(bar.EnableItem(11, true), 0);
    EXPECT_EQ(bar.CheckItem(99, true), CMenu::kNoItem);
    EXPECT_EQ(bar.EnableItem(99, true), CMenu::kNoItem);
    EXPECT_EQ(bar.FindItem(0), nullptr) << "separators and submenus have no command";
    EXPECT_TRUE(bar.SetItemText(10, "Open..."));
    EXPECT_EQ(bar.FindItem(10)->text, "Open...");
    EXPECT_FALSE(bar.SetItemText(99, "x"));
    // Positions count from 0, and the popup found there is the very object AppendPopup returned,
    // not a copy.
    EXPECT_EQ(bar.SubMenu(0), &file);
    EXPECT_EQ(bar.SubMenu(5), nullptr);
}

TEST(Menu, DisplayTextDropsAccessMarksOutsideTwoByteCharacters) {
    EXPECT_EQ(CMenu::DisplayText(Sjis("終了(&X)")), "終了(X)");
    // A doubled mark leaves one literal ampersand, and a lone one at the end of the text vanishes.
    EXPECT_EQ(CMenu::DisplayText("A&&B&"), "A&B");
    EXPECT_EQ(CMenu::DisplayText(Sjis("ﾌｧｲﾙ(&F)")), "ﾌｧｲﾙ(F)");
}

TEST(Menu, TheProgramsMenusHoldTheirCommands) {
    auto bar = LoadMenuResource(IDR_MENU_MAIN);
    auto popup = LoadMenuResource(IDR_MENU_POPUP);
    // Both pointers are dereferenced below, so the test has to stop here if either menu is
    // missing.
    ASSERT_TRUE(bar && popup);
    EXPECT_EQ(LoadMenuResource(5), nullptr);
    for (uint32_t id :
         {40010u, 40011u, 40012u, 40013u, 40014u, 40015u, 40016u, 40032u, 40033u, 40034u, 40035u,
          40037u, 40038u, 40040u, 40041u, 40042u, 40046u, 40101u, 40103u})
        EXPECT_NE(bar->FindItem(id), nullptr) << id;
    EXPECT_EQ(bar->FindItem(ID_TASK_VIEWER), nullptr);
    EXPECT_EQ(bar->FindItem(ID_SCRIPT_VIEWER), nullptr);
    // The debug menu bar is the same plus the debug popup, and only where the debug tools are
    // built in.
    auto debug = LoadMenuResource(IDR_MENU_DEBUG);
#if TESSAROY_DEBUG_TOOLS
    ASSERT_NE(debug, nullptr);
    // ItemCount covers the top level alone, so the whole debug popup adds one.
    EXPECT_EQ(debug->ItemCount(), bar->ItemCount() + 1);
    EXPECT_NE(debug->FindItem(ID_SCRIPT_VIEWER), nullptr);
    EXPECT_NE(debug->FindItem(ID_TASK_VIEWER), nullptr);
#else
    EXPECT_EQ(debug, nullptr);
#endif
    for (uint32_t id = 40073; id <= 40095; ++id) {
        bool used = id == 40073 || id == 40074 || (id >= 40078 && id <= 40080) || id == 40082 ||
                    (id >= 40084 && id <= 40095);
        // Comparing both ways also catches stray entries: 40075 to 40077, 40081 and 40083 must be
        // absent.
        EXPECT_EQ(popup->FindItem(id) != nullptr, used) << id;
    }
    // The screen submenu is the first entry of the second popup, as the screen marks expect.
    CMenu* screen = bar->SubMenu(1)->SubMenu(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ItemAt(0).id, ID_SCREEN_WINDOW);
    EXPECT_EQ(screen->ItemAt(1).id, ID_SCREEN_FULL);
    EXPECT_EQ(CMenu::DisplayText(bar->FindItem(ID_RETURN_TITLE)->text), "ﾀｲﾄﾙへ戻る(R)");
}

}  // namespace
