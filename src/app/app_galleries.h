// The title's three galleries bound to the application: made once at start-up, prepared and
// started from the title, and the music gallery's own channel.
#pragma once

#include <cstdint>
#include <memory>

#include "sound/sound_channel.h"

namespace tessaroy {

class CAdvSystemApp;
class CDirectDrawSurface;
class CGalleryMode;
class CModeBgm;
class CModeCG;
class CModeScene;

class CAppGalleries {
public:
    explicit CAppGalleries(CAdvSystemApp& app);
    ~CAppGalleries();
    CAppGalleries(const CAppGalleries&) = delete;
    CAppGalleries& operator=(const CAppGalleries&) = delete;

    // gallery: 1 pictures, 2 scene recollection, 3 music. Null for another number.
    CGalleryMode* Mode(int32_t gallery);
    CModeCG* Pictures() { return m_cg.get(); }
    CModeScene* Scenes() { return m_scene.get(); }
    CModeBgm* Music() { return m_bgm.get(); }

private:
    CSoundChannel m_channel;
    std::unique_ptr<CModeCG> m_cg;
    std::unique_ptr<CModeScene> m_scene;
    std::unique_ptr<CModeBgm> m_bgm;
};

}  // namespace tessaroy
