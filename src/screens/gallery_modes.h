// The three galleries of the title: music (the tracks of "bgm.csv" played on the gallery's own
// channel), pictures (the entries of "cg.csv" that were seen, viewed one picture per click) and
// the scene recollection (the scenes of "scene.csv" whose flag is set, played by the story).
#pragma once

#include "screens/gallery_mode.h"

namespace tessaroy {

class CModeBgm final : public CGalleryMode {
public:
    explicit CModeBgm(GalleryContext context) : CGalleryMode(std::move(context), "CModeBgm", 9) {}
    // The track the gallery plays, -1 for none.
    int32_t Track() const { return m_track; }

protected:
    int32_t EntryCount() const override;
    int32_t CountPages() const override;
    bool Available(int32_t entry) const override;
    void SlotRect(int32_t k, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const override;
    const char* Background() const override { return "mode_bgm001.bmp"; }
    void LoadSheets() override;
    void DrawSlots(CDirectDrawSurface& dst) override;
    void ClickSlot(int32_t k) override;
    void SlotPhase() override;
    bool ClickSounds(int32_t item) const override { return item < kFirstSlot; }
    void Released() override;

private:
    int32_t m_track = -1;
};

class CModeCG final : public CGalleryMode {
public:
    explicit CModeCG(GalleryContext context) : CGalleryMode(std::move(context), "CModeCG", 10) {}
    // The picture of the entry being viewed, -1 when none is.
    int32_t Viewed() const { return m_viewed; }

protected:
    int32_t EntryCount() const override;
    int32_t CountPages() const override;
    bool Available(int32_t entry) const override;
    void SlotRect(int32_t k, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const override;
    const char* Background() const override { return "mode_cg001.bmp"; }
    void LoadSheets() override;
    void DrawSlots(CDirectDrawSurface& dst) override;
    void ClickSlot(int32_t k) override;
    void SlotPhase() override;
    bool ViewerInput(uint32_t msg) override;

private:
    // Shows the picture by its display mode; false when nothing could be shown.
    void Show(const std::string& name, int32_t mode);

    int32_t m_entry = -1;
    int32_t m_viewed = -1;
    bool m_advance = false;
    CDirectDrawSurface m_picture;
};

class CModeScene final : public CGalleryMode {
public:
    explicit CModeScene(GalleryContext context)
        : CGalleryMode(std::move(context), "CModeScene", 5) {}

protected:
    int32_t EntryCount() const override;
    int32_t CountPages() const override;
    bool Available(int32_t entry) const override;
    void SlotRect(int32_t k, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const override;
    const char* Background() const override { return "mode_mem001.bmp"; }
    void LoadSheets() override;
    void DrawSlots(CDirectDrawSurface& dst) override;
    void ClickSlot(int32_t k) override;
    void SlotPhase() override;
};

}  // namespace tessaroy
