// The particles of the weather layers: rain drops, snowflakes and falling leaves. Each is an
// auto-delete task of its layer's own task list; phase 0 moves and projects it, phase 1 draws it
// onto the back buffer from the screen values of its last move.
#pragma once

#include <cstdint>

#include "gfx/vector_math.h"
#include "task/task.h"

namespace tessaroy {

class CAlphaPlane;
class CDirectDrawSurface;

// What a layer shares with its particles: the world box, the camera's view matrix, the wind,
// the mask plane and the surface drawn on. Owned by the layer; particles only read it.
struct WeatherWorld {
    CVector3 size{10.0f, 10.0f, 10.0f};
    CMatrix4 view;
    CVector3 wind;
    const CAlphaPlane* mask = nullptr;
    CDirectDrawSurface* dest = nullptr;
};

namespace weather {

constexpr float kFocalLength = 400.0f;
// Points nearer to the camera plane than this are not drawn: the scale 400 / z would grow
// without bound (and be infinite at 0), so nothing sensible can be drawn there.
constexpr float kNearLimit = 0.01f;
// Screen coordinates are clamped to this before conversion to integers; the drawing operations
// clip everything outside the surface anyway.
constexpr float kCoordLimit = 1.0e6f;

// A random value in about [-1, 1] from the story's sequence.
float Random();

struct Projection {
    int32_t visible = 0;
    float s = 0.0f;
    int32_t x = 0, y = 0;
};

// The particle's matrix: identity x rotate(0, 0, 0) x translate(position) x view.
CMatrix4 ParticleMatrix(const CVector3& position, const CMatrix4& view);
// Takes a particle-local point to the screen of a halfW x 2 by halfH x 2 surface.
Projection Project(const CVector3& point, const CMatrix4& matrix, int32_t halfW, int32_t halfH);

}  // namespace weather

class CWeatherParticle : public CTask {
public:
    static constexpr uint32_t kPriority = 0x80000000u;

    int32_t Visible() const { return m_visible; }
    const CVector3& Position() const { return m_position; }

protected:
    CWeatherParticle(const WeatherWorld* world, float threshold);
    // A new position above the visible world; clears the visible flag.
    void SpawnPosition();
    // The projection of a local point of this particle onto the destination.
    weather::Projection ProjectLocal(const CVector3& point) const;

    const WeatherWorld* m_world;
    float m_threshold;
    float m_ground, m_hx, m_hz;
    CVector3 m_position;
    int32_t m_visible = 0;
};

class CRainDrop : public CWeatherParticle {
public:
    static constexpr int32_t kLightLevel = 64;

    CRainDrop(const WeatherWorld* world, float threshold);

    const CVector3& Tail() const { return m_tail; }
    int32_t X1() const { return m_x1; }
    int32_t Y1() const { return m_y1; }
    int32_t X2() const { return m_x2; }
    int32_t Y2() const { return m_y2; }

private:
    void Spawn();
    void Update();
    void Draw();

    CVector3 m_head{0.0f, 0.0f, 0.1f};
    CVector3 m_tail{0.0f, -1.4f, 0.1f};
    int32_t m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
};

class CSnowFlake : public CWeatherParticle {
public:
    CSnowFlake(const WeatherWorld* world, float threshold, CDirectDrawSurface* flake);

    const CVector3& Velocity() const { return m_velocity; }
    int32_t ScreenX() const { return m_x; }
    int32_t ScreenY() const { return m_y; }
    int32_t Scale() const { return m_scale; }
    // The side of the drawn square (at least 2).
    int32_t DrawSize() const;

protected:
    // Leaves draw their own random numbers before they are placed.
    struct NoSpawn {};
    CSnowFlake(const WeatherWorld* world, float threshold, CDirectDrawSurface* flake, NoSpawn);
    void Spawn();
    // One move under the given gravity: wind, damping, fall, wrap and projection.
    void Move(float gravity);

    CVector3 m_velocity;
    CVector3 m_point{0.0f, 0.0f, 0.01f};
    int32_t m_x = 0, m_y = 0;
    int32_t m_scale = 0;
    CDirectDrawSurface* m_flake;

private:
    void Update();
    void Draw();
};

class CFallingObject : public CSnowFlake {
public:
    struct SpriteInfo {
        int32_t width, height, frames, delay;
    };
    static constexpr int32_t kSprites = 9;
    static const SpriteInfo kSpriteTable[kSprites];

    // `index` is 0..8 (taken modulo 9 otherwise).
    CFallingObject(const WeatherWorld* world, float threshold, CDirectDrawSurface* sprite,
                   int32_t index);

    int32_t Frame() const { return m_frame; }
    int32_t Tick() const { return m_tick; }
    int32_t Angle() const { return m_angle; }
    int32_t AngularSpeed() const { return m_angularSpeed; }
    int32_t SpriteIndex() const { return m_index; }
    // Size on the screen as drawn (0 counts as 2) and the zoom in 1/1024 units.
    int32_t DrawSize() const;
    float Zoom() const;

private:
    void Update();
    void Draw();

    int32_t m_index;
    SpriteInfo m_info;
    int32_t m_frame = 0, m_tick = 0, m_angle = 0, m_angularSpeed = 0;
};

}  // namespace tessaroy
