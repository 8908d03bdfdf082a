// The weather layers that lay rain, snow or falling leaves over the scene. Each is a long-lived
// task of the application's task list (just before the presenter) that drives its own list of
// particles: at its interval every particle moves and draws, in between they draw where they
// last were. The layers own their particle lists and their pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "effects/weather_particles.h"
#include "gfx/direct_draw_surface.h"
#include "gfx/vector_math.h"
#include "task/task.h"
#include "task/task_manager.h"

namespace tessaroy {

class CAlphaPlane;
class CArchive;

// Where the layers live: the task list they join, the back buffer they draw on, the
// application's transition-running flag and the picture archive (absent: loose files).
struct WeatherContext {
    CTaskManager* tasks = nullptr;
    std::function<CDirectDrawSurface*()> backBuffer;
    std::function<int32_t()> transitionRunning;
    std::function<void(int32_t running)> setTransitionRunning;
    std::function<CArchive*()> pictures;
};

class CWeatherEffect : public CTask {
public:
    static constexpr uint32_t kPriority = 0x90000000u;
    // More particles than this are never made: a script's power is outside data, and every
    // particle is an allocation and a draw per frame.
    static constexpr int32_t kMaxPower = 2000;

    ~CWeatherEffect() override;

    void SetContext(WeatherContext context) { m_context = std::move(context); }

    virtual void Stop() = 0;
    virtual void SetPower(int32_t n);
    void SetSpeed(int32_t ms) { m_speed = ms; }
    void SetCameraPosition(float x, float y, float z) { m_cameraPosition = CVector3(x, y, z); }
    // Degrees, kept as radians.
    void SetCameraDirection(int32_t a, int32_t b, int32_t c);

    int32_t Running() const { return m_running; }
    int32_t Count() const { return m_count; }
    int32_t PendingRemovals() const { return m_pending; }
    int32_t Speed() const { return m_speed; }
    float Threshold() const { return m_threshold; }
    const CVector3& CameraPosition() const { return m_cameraPosition; }
    const CVector3& CameraDirection() const { return m_cameraDirection; }
    const WeatherWorld& World() const { return m_world; }
    CTaskManager& Particles() { return m_particles; }
    // Particles in the list that have not been ended.
    int32_t ParticleCount();

protected:
    CWeatherEffect(const std::string& name, int32_t speed);

    // Step 1 of every start; false when nothing is to be started.
    bool BeginStart(int32_t count, CDirectDrawSurface* background, const CAlphaPlane* mask,
                    float threshold);
    void JoinTaskList();
    void AddParticles(int32_t n);
    // View matrix and reference time; the last step of every start.
    void FinishStart();
    // The common part of every stop: leave the task list, end every particle.
    void StopCommon();
    void BuildView();
    CArchive* Pictures() const;

    virtual CWeatherParticle* MakeParticle() = 0;
    // Leaves move every frame; rain and snow at their interval.
    virtual bool MovesEveryFrame() const { return false; }

    WeatherContext m_context;
    WeatherWorld m_world;
    float m_threshold = 0.0f;

private:
    void FrameProc();
    void PerformRemovals();

    int32_t m_running = 0;
    int32_t m_count = 0;
    int32_t m_pending = 0;
    int32_t m_speed;
    uint32_t m_reference = 0;
    CDirectDrawSurface* m_background = nullptr;
    CVector3 m_cameraPosition{0.0f, 0.0f, -2.0f};
    CVector3 m_cameraDirection;
    CTaskManager m_particles;
};

class CRainEffect : public CWeatherEffect {
public:
    CRainEffect();
    void Start(int32_t count, CDirectDrawSurface* background, const CAlphaPlane* mask,
               float threshold);
    void Stop() override;

protected:
    CWeatherParticle* MakeParticle() override;
};

class CSnowEffect : public CWeatherEffect {
public:
    CSnowEffect();
    void Start(int32_t count, CDirectDrawSurface* background, const std::string& picture,
               const CAlphaPlane* mask, float threshold);
    void Stop() override;
    void SetWind(float x, float y, float z) { m_world.wind = CVector3(x, y, z); }

    const CDirectDrawSurface& Flake() const { return m_flake; }

protected:
    CSnowEffect(const std::string& name, int32_t speed) : CWeatherEffect(name, speed) {}
    CWeatherParticle* MakeParticle() override;
    // Loads a picture of the layer, with a line in the error log when it cannot be read (the
    // layer runs on; what it cannot draw it leaves out).
    void LoadPicture(CDirectDrawSurface& surface, const std::string& name);

    CDirectDrawSurface m_flake;
};

class CLeafEffect : public CSnowEffect {
public:
    static constexpr int32_t kKinds = 3;

    CLeafEffect();
    // kind 0 cherry petals, 1 green leaves, 2 brown leaves; others are clamped to 0..2.
    void Start(int32_t count, CDirectDrawSurface* background, int32_t kind, const CAlphaPlane* mask,
               float threshold);
    void Stop() override;

    int32_t Kind() const { return m_kind; }
    const CDirectDrawSurface& Sprite(int32_t index) const { return m_sprites[index]; }
    static const char* const kSpriteNames[CFallingObject::kSprites];

protected:
    CWeatherParticle* MakeParticle() override;
    bool MovesEveryFrame() const override { return true; }

private:
    int32_t m_kind = 0;
    CDirectDrawSurface m_sprites[CFallingObject::kSprites];
};

// The application's three layers.
class CWeatherLayers {
public:
    explicit CWeatherLayers(const WeatherContext& context);
    CWeatherLayers(const CWeatherLayers&) = delete;
    CWeatherLayers& operator=(const CWeatherLayers&) = delete;

    CRainEffect rain;
    CSnowEffect snow;
    CLeafEffect leaf;
};

}  // namespace tessaroy
