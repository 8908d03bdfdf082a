// The menu model.
#include "platform/menu.h"

#include <atomic>

#include "platform/text_codec.h"

namespace tessaroy {

namespace {
// Holds a tree of menu items that callers build by appending and later change by command id. The
// changes by id go through FindItem, which searches submenus depth first, so a caller need not
// know where an item sits. This one counter is shared by all menus and moves when text is added or
// replaced, not when a check or grey state changes.
std::atomic<uint64_t> g_textRevision{0};
}  // namespace

uint64_t CMenu::TextRevision() {
    return g_textRevision.load();
}

CMenu& CMenu::AppendItem(uint32_t id, std::string_view textCp932) {
    MenuItem item;
    item.id = id;
    item.text = std::string(textCp932);
    m_items.push_back(std::move(item));
    ++g_textRevision;
    return *this;
}

CMenu& CMenu::AppendSeparator() {
    MenuItem item;
    item.separator = true;
    m_items.push_back(std::move(item));
    return *this;
}

CMenu& CMenu::AppendPopup(std::string_view textCp932) {
    MenuItem item;
    item.text = std::string(textCp932);
    item.submenu = std::make_unique<CMenu>();
    // The submenu lives on the heap, so this reference stays good when the vector later moves its
    // items.
    CMenu& sub = *item.submenu;
    m_items.push_back(std::move(item));
    ++g_textRevision;
    return sub;
}

CMenu* CMenu::SubMenu(size_t pos) const {
    return pos < m_items.size() ? m_items[pos].submenu.get() : nullptr;
}

MenuItem* CMenu::FindItem(uint32_t id) {
    // Popups carry id 0, so a search for 0 would otherwise return a popup's own entry.
    if (id == 0) return nullptr;
    for (MenuItem& item : m_items) {
        if (item.id == id && !item.separator) return &item;
        if (item.submenu)
            if (MenuItem* found = item.submenu->FindItem(id)) return found;
    }
    return nullptr;
}

const MenuItem* CMenu::FindItem(uint32_t id) const {
    return const_cast<CMenu*>(this)->FindItem(id);
}

int32_t CMenu::CheckItem(uint32_t id, bool checked) {
    MenuItem* item = FindItem(id);
    if (!item) return kNoItem;
    int32_t was = item->checked ? 1 : 0;
    item->checked = checked;
    return was;
}

int32_t CMenu::EnableItem(uint32_t id, bool enabled) {
    MenuItem* item = FindItem(id);
    if (!item) return kNoItem;
    // The model stores greyed while the caller speaks of enabled, so both the old and the new
    // value are inverted.
    int32_t was = item->grayed ? 0 : 1;
    item->grayed = !enabled;
    return was;
}

bool CMenu::SetItemText(uint32_t id, std::string_view textCp932) {
    MenuItem* item = FindItem(id);
    if (!item) return false;
    item->text = std::string(textCp932);
    ++g_textRevision;
    return true;
}

std::string CMenu::DisplayText(std::string_view textCp932) {
    // Two-byte characters are stepped over as units: only a single-byte "&" is a mark.
    std::string plain;
    for (size_t i = 0; i < textCp932.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(textCp932[i]);
        if (IsSjisLead(c) && i + 1 < textCp932.size()) {
            plain += textCp932.substr(i, 2);
            ++i;
        } else if (c == '&') {
            // "&File" gives "File" and "A&&B" gives "A&B"; a lone mark at the end is dropped.
            if (i + 1 < textCp932.size() && textCp932[i + 1] == '&') {
                plain += '&';
                ++i;
            }
        } else {
            plain += static_cast<char>(c);
        }
    }
    return Cp932ToUtf8(plain);
}

}  // namespace tessaroy
