// The save/load dialog without its window: the slot table read from the save folder, the rows
// shown in pages of ten, selection, sorting, protection, deletion, colours and comments, and
// the questions asked before a save, a load or a deletion. The view draws this model and feeds
// the player's actions to it; tests drive it directly.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "persist/save_file.h"
#include "platform/pixel_view.h"
#include "script/system_data.h"

namespace tessaroy {

// What the dialog needs from the game and the platform. Texts are CP932.
class ISaveDialogHost {
public:
    virtual ~ISaveDialogHost() = default;
    // OK and Cancel with Cancel preselected; true for OK.
    virtual bool Confirm(std::string_view text, std::string_view caption) = 0;
    virtual void Warn(std::string_view text, std::string_view caption) = 0;
    // The colour chooser, starting at initial; nothing when the player cancels.
    virtual std::optional<uint32_t> ChooseColour(uint32_t initial) = 0;
    virtual std::tm LocalTime() = 0;
    // The scenario name and the comment of a new save.
    virtual std::string SceneTitle() = 0;
    virtual std::string PageComment() = 0;
    // Writes the slot's file (false after the failure's message) / loads it.
    virtual bool SaveSlot(int32_t slot, const SlotInfo& info) = 0;
    virtual LoadGameResult LoadSlot(int32_t slot) = 0;
};

// The host of the running game: message boxes owned by the main window, the story's scene
// title and page, the back buffer's thumbnail, SaveGame and LoadGame. The colour chooser is
// the view's (none: colours cannot be changed).
class CGameSaveHost : public ISaveDialogHost {
public:
    CGameSaveHost(CScriptData& data, CReadFlags* readFlags, std::string baseFolder,
                  WindowHandle owner)
        : m_data(data), m_readFlags(readFlags), m_base(std::move(baseFolder)), m_owner(owner) {}

    // The picture a new save's thumbnail is made from (the back buffer).
    void SetPictureSource(std::function<PixelView()> fn) { m_picture = std::move(fn); }
    // Run before a save writes its file (the picture pool's records into the story record).
    void SetBeforeSave(std::function<void()> fn) { m_beforeSave = std::move(fn); }
    void SetColourChooser(std::function<std::optional<uint32_t>(uint32_t)> fn) {
        m_chooseColour = std::move(fn);
    }

    bool Confirm(std::string_view text, std::string_view caption) override;
    void Warn(std::string_view text, std::string_view caption) override;
    std::optional<uint32_t> ChooseColour(uint32_t initial) override;
    std::tm LocalTime() override;
    std::string SceneTitle() override;
    std::string PageComment() override;
    bool SaveSlot(int32_t slot, const SlotInfo& info) override;
    LoadGameResult LoadSlot(int32_t slot) override;

private:
    CScriptData& m_data;
    CReadFlags* m_readFlags;
    std::string m_base;
    WindowHandle m_owner;
    std::function<PixelView()> m_picture;
    std::function<void()> m_beforeSave;
    std::function<std::optional<uint32_t>(uint32_t)> m_chooseColour;
};

class CSaveDialogModel {
public:
    enum Mode : int32_t { kSave = 0, kLoad = 1 };
    enum SortKind : int32_t { kByNumber = 0, kByDate = 1, kByImportance = 2, kByColour = 3 };

    static constexpr int32_t kRowsPerPage = 10;
    static constexpr int32_t kMaxPages = 10;
    static constexpr uint32_t kEmptyColour = 0xFFFFFF;
    static constexpr uint32_t kSavedColour = 0xB4DCDC;

    struct Row {
        int32_t slot = 0;
        SlotInfo info{};
        bool used = false;        // holds a good save
        bool fileExists = false;  // some file is there (it may be damaged)
        uint32_t colour = kEmptyColour;
        std::string dateShown;  // CP932
        std::string nameShown;
    };

    CSaveDialogModel(ISaveDialogHost& host, SystemData& settings, std::string baseFolder)
        : m_host(host), m_settings(settings), m_base(std::move(baseFolder)) {}

    // Reads the folder, sorts by the stored order and selects the slot last used.
    void Open(Mode mode);
    Mode GetMode() const { return m_mode; }
    bool Closed() const { return m_closed; }
    // Whether the player left without saving-and-closing or loading.
    bool Cancelled() const { return m_cancelled; }

    // The title and the texts of the two action buttons (1068's only in save mode).
    std::string Title() const;
    std::string ActionText() const;

    // Rows in their shown order.
    int32_t RowCount() const { return static_cast<int32_t>(m_rows.size()); }
    int32_t PageCount() const { return RowCount() / kRowsPerPage; }
    const Row& RowAt(int32_t i) const { return Slot(m_rows[static_cast<size_t>(i)]); }
    const Row& Slot(int32_t slot) const { return m_slots[static_cast<size_t>(slot)]; }
    int32_t RowOfSlot(int32_t slot) const;
    int32_t SortKindNow() const { return m_settings.sortKind; }
    int32_t SortDirectionNow() const { return m_settings.sortDirection; }

    // Selection by row: a click selects one row, a control-click toggles one.
    void SelectRow(int32_t row);
    void ToggleRow(int32_t row);
    const std::set<int32_t>& SelectedSlots() const { return m_selected; }
    // The one selected slot, or -1.
    int32_t SingleSlot() const;
    // The shown slot's thumbnail (bottom-up blue, green, red), empty for an empty slot.
    const std::vector<uint8_t>& Thumbnail() const { return m_thumbnail; }

    bool CanAct() const;  // save or load
    bool CanDelete() const;
    bool CanChooseColour() const;
    bool CanEditComment() const;
    bool CanSetComment() const { return CanEditComment() && m_commentChanged; }

    // The comment box's text, and the button that stores it in the file.
    const std::string& CommentText() const { return m_comment; }
    void EditComment(std::string text);
    bool SetComment();

    // The player's click on a row's check box.
    bool SetImportance(int32_t row, bool on);
    void Sort(SortKind kind);
    // 1067 (the action, closing after a save) and 1068 (save and stay / load). Enter is 1068.
    void Act(bool closeAfterSave);
    void Delete();
    void ChooseColour();
    void Close();

private:
    Row& MutableSlot(int32_t slot) { return m_slots[static_cast<size_t>(slot)]; }
    void Fill();
    void LayOut();
    void ApplySort();
    void ShowSelection();
    void SetEmpty(Row& r, const char* dateText);
    bool AnySelectedProtected() const;
    bool AllSelectedUsed() const;
    void DoSave(bool closeAfter);
    void DoLoad();
    void SelectFirstFree();

    ISaveDialogHost& m_host;
    SystemData& m_settings;
    std::string m_base;
    Mode m_mode = kSave;
    bool m_closed = false;
    bool m_cancelled = true;
    std::vector<Row> m_slots = std::vector<Row>(kSlotTableSize);
    std::vector<int32_t> m_rows;  // slot numbers in shown order
    std::set<int32_t> m_selected;
    std::vector<uint8_t> m_thumbnail;
    std::string m_comment;
    bool m_commentChanged = false;
};

// Hue of a COLORREF in degrees (0..359) as the RGB-to-HSV conversion gives it; 0 for greys.
int32_t ColourHue(uint32_t colour);

}  // namespace tessaroy
