// The task viewer: a modeless tool window listing either the running tasks or, in render mode,
// the two layer sets of the story with their layers and the 100 slots of the picture pool. A
// row of a layer or a set shows its information and a thumbnail; a picture or a composed scene
// can be shown 1 : 1 in the preview. The lists show the state of the moment of the last
// Refresh: nothing refreshes by itself. The model is drawn by Draw and tested without a window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/debug_viewers_ui.h"

namespace tessaroy {

class CDirectDrawSurface;
class CPicturePool;
class CTaskManager;
class PlatformWindow;
struct ScriptState;

// What the viewer reads, directly and without copies.
struct TaskViewerSources {
    CTaskManager* tasks = nullptr;
    const ScriptState* state = nullptr;
    const CPicturePool* pool = nullptr;
    // The composed scene of each layer set: set 0 the scene image, set 1 the previous one.
    std::array<CDirectDrawSurface*, 2> scenes{};
};

class CTaskViewer {
public:
    enum Mode : int32_t { kTaskMode = 0, kRenderMode = 1 };
    enum PreviewKind : int32_t { kPreviewPicture = 0, kPreviewScene = 1 };
    // The row map of the upper list in render mode: (-1, -1) the title row, (set, -1) a set's
    // row, (set, layer) a layer's row.
    struct RowRef {
        int32_t set = 0, layer = 0;
    };
    static constexpr size_t kRowMapSize = 22;
    static constexpr int32_t kThumbnailW = 120, kThumbnailH = 90;

    explicit CTaskViewer(TaskViewerSources sources);

    // Shows (on = 1, with fresh lists) or hides the window.
    void Show(int32_t on);
    bool Shown() const { return m_shown; }
    // The window's top-left corner on the next frame, in window pixels.
    void MoveTo(int32_t x, int32_t y);
    void Refresh();
    // The buttons "タスク状態を表示" (task mode) and "レンダー状態を表示" (render mode).
    void SetMode(int32_t mode);
    int32_t Mode() const { return m_mode; }

    // A click on a row (a selection change), and a double click on the selected row.
    void SelectUpper(int32_t row);
    void SelectLower(int32_t row);
    void DoubleClickUpper();
    void DoubleClickLower();
    // Kind 0 the selected picture of the lower list, kind 1 the composed scene of the selected
    // set.
    void ShowPreview(int32_t kind);
    void ClosePreview() { m_previewShown = false; }

    const std::vector<std::string>& UpperRows() const { return m_upper; }
    const std::vector<std::string>& LowerRows() const { return m_lower; }
    int32_t UpperSelected() const { return m_upperSelected; }
    int32_t LowerSelected() const { return m_lowerSelected; }
    RowRef RowMap(size_t row) const { return row < kRowMapSize ? m_rowMap[row] : RowRef{}; }
    // The information texts (UTF-8) in the order shown, blend, priority, slot, references,
    // position.
    const std::array<std::string, 6>& Info() const { return m_info; }
    // The thumbnail's picture (null: the area is white) and the size it is stretched to. It is
    // looked up again each time: the slot's picture may have gone since.
    const CDirectDrawSurface* Thumbnail() const;
    int32_t ThumbnailWidth() const { return m_thumbnailW; }
    int32_t ThumbnailHeight() const { return m_thumbnailH; }
    bool PreviewShown() const { return m_previewShown; }
    int32_t PreviewSlot() const { return m_previewSlot; }
    int32_t PreviewSet() const { return m_previewSet; }
    int32_t PreviewKind() const { return m_previewKind; }
    // What the preview paints: null when its index is -1.
    const CDirectDrawSurface* PreviewSource() const;

    // The thumbnail of a w x h picture inside 120 x 90, its aspect kept (integer division).
    static void ThumbnailSize(int32_t w, int32_t h, int32_t* tw, int32_t* th);

    // One UI frame of the window and its preview, and what the developer did in it.
    void Draw(PlatformWindow& window);

private:
    void LayerInformation();
    const CDirectDrawSurface* Scene(int32_t set) const;

    TaskViewerSources m_src;
    bool m_shown = false;
    bool m_place = false;
    int32_t m_x = 0, m_y = 0;
    int32_t m_mode = kRenderMode;
    std::vector<std::string> m_upper, m_lower;
    std::array<RowRef, kRowMapSize> m_rowMap{};
    int32_t m_upperSelected = -1, m_lowerSelected = -1;
    std::array<std::string, 6> m_info;
    // The thumbnail's source: a pool slot, or a set's scene; -1 for none.
    int32_t m_thumbnailSlot = -1, m_thumbnailSet = -1;
    int32_t m_thumbnailW = 0, m_thumbnailH = 0;
    bool m_previewShown = false;
    int32_t m_previewSlot = -1, m_previewSet = -1, m_previewKind = kPreviewPicture;
    int32_t m_previewW = 0, m_previewH = 0;
};

}  // namespace tessaroy
