// Menus: the model behind the window's menu bar and the popup menus. Items carry a command id,
// a CP932 text (with "&" marking the access key), a check mark, a greyed state or a submenu.
// The model knows nothing of drawing, so menu logic is tested without a window; the window
// layer draws it and turns a choice into WM_COMMAND.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessaroy {

class CMenu;

struct MenuItem {
    uint32_t id = 0;   // 0 for separators and submenus
    std::string text;  // CP932
    bool checked = false;
    bool grayed = false;
    bool separator = false;
    std::unique_ptr<CMenu> submenu;
};

class CMenu {
public:
    // Results of CheckItem and EnableItem when the item does not exist.
    static constexpr int32_t kNoItem = -1;

    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    CMenu& AppendItem(uint32_t id, std::string_view textCp932);
    CMenu& AppendSeparator();
    // Appends a submenu and returns it, so menus are written as nested blocks.
    CMenu& AppendPopup(std::string_view textCp932);

    size_t ItemCount() const { return m_items.size(); }
    const MenuItem& ItemAt(size_t pos) const { return m_items[pos]; }
    CMenu* SubMenu(size_t pos) const;

    // The item with that command id, searched through every submenu; null when absent.
    MenuItem* FindItem(uint32_t id);
    const MenuItem* FindItem(uint32_t id) const;

    // Each returns the previous state (1 checked / 1 enabled, 0 otherwise), or kNoItem.
    int32_t CheckItem(uint32_t id, bool checked);
    int32_t EnableItem(uint32_t id, bool enabled);
    bool SetItemText(uint32_t id, std::string_view textCp932);

    // Grows whenever any menu gains an item or an item's text changes, so a drawer knows when
    // to look for characters it has not drawn yet.
    static uint64_t TextRevision();

    // The text shown for an item: UTF-8 with the "&" access-key marks removed ("&&" is "&").
    static std::string DisplayText(std::string_view textCp932);

private:
    std::vector<MenuItem> m_items;
};

}  // namespace tessaroy
