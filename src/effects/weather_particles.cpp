// Rain drops, snowflakes and falling leaves.
#include "effects/weather_particles.h"

#include <cmath>

#include "core/random.h"
#include "effects/surface_ops.h"
#include "gfx/alpha_plane.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

namespace weather {

// Centres Rand() on 16383 before scaling: 0 gives about -1, and 32767 gives 16384 * 6.103888e-5, a
// hair above 1, so callers must not rely on a strict bound.
float Random() {
    return static_cast<float>(Rand() - 16383) * 6.103888e-5f;
}

CMatrix4 ParticleMatrix(const CVector3& position, const CMatrix4& view) {
    CMatrix4 m;
    m.Rotate(0.0f, 0.0f, 0.0f);
    m.Translate(position);
    // The view goes in last: a local point is first moved to the particle's place in the world and
    // then into camera space, where Project takes its z as the depth.
    m *= view;
    return m;
}

namespace {

// Converting a float outside the int32_t range is undefined in C++, hence the clamp and the
// refusal of NaN and infinity. *out is written only when the result is true.
bool ToScreen(float v, int32_t* out) {
    if (!std::isfinite(v)) return false;
    if (v > kCoordLimit) v = kCoordLimit;
    if (v < -kCoordLimit) v = -kCoordLimit;
    *out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

// Perspective division: for a camera-space point (1, 1, 4) and halves 400 and 300, s is 400 / 4 =
// 100, x is 500 and y is 200.
Projection Project(const CVector3& point, const CMatrix4& matrix, int32_t halfW, int32_t halfH) {
    Projection p;
    const CVector3 c = point.Transform(matrix);
    // Also false for NaN: a point that cannot be placed is not drawn.
    if (!(c.z >= kNearLimit)) return p;
    p.s = kFocalLength / c.z;
    const float fx = c.x * p.s + static_cast<float>(halfW);
    // Screen y grows downwards, so the height above the centre is subtracted.
    const float fy = static_cast<float>(halfH) - c.y * p.s;
    // A fresh Projection is returned because p already holds a scale and perhaps an x.
    if (!ToScreen(fx, &p.x) || !ToScreen(fy, &p.y)) return Projection{};
    p.visible = 1;
    return p;
}

}  // namespace weather

namespace {

// Gives the masked drawing calls an empty plane to refer to when the layer has no mask.
const CAlphaPlane& MaskOf(const WeatherWorld* world) {
    static const CAlphaPlane kNone;
    return world->mask ? *world->mask : kNone;
}

}  // namespace

// The box is centred on the origin: a height of 10 puts the ground at -5. Ground and half widths
// are taken once, so a later change of the world size does not move them.
CWeatherParticle::CWeatherParticle(const WeatherWorld* world, float threshold)
    : m_world(world),
      m_threshold(threshold),
      m_ground(-world->size.y / 2.0f),
      m_hx(world->size.x / 2.0f),
      m_hz(world->size.z / 2.0f) {}

// With a box of 10 on each side, x and z fall in about -5..5 and y in about 5..15. The spread in
// height keeps particles from landing together.
void CWeatherParticle::SpawnPosition() {
    const CVector3& w = m_world->size;
    const float x = weather::Random() * (w.x * 0.5f);
    const float y = weather::Random() * (w.y * 0.5f) + w.y;
    const float z = weather::Random() * (w.z * 0.5f);
    m_position = CVector3(x, y, z);
    m_visible = 0;
}

// Without a destination the halves are 0; the move still works, and Draw returns early.
weather::Projection CWeatherParticle::ProjectLocal(const CVector3& point) const {
    const CDirectDrawSurface* dest = m_world->dest;
    const int32_t halfW = dest ? dest->Width() / 2 : 0;
    const int32_t halfH = dest ? dest->Height() / 2 : 0;
    return weather::Project(point, weather::ParticleMatrix(m_position, m_world->view), halfW,
                            halfH);
}

// --- rain ---

CRainDrop::CRainDrop(const WeatherWorld* world, float threshold)
    : CWeatherParticle(world, threshold) {
    SetName("rain");
    SetProc(0, &CRainDrop::Update);
    SetProc(1, &CRainDrop::Draw);
    Spawn();
}

// The streak is 1.4 long for a Rand() of 0 and about 2.4 for 32767.
void CRainDrop::Spawn() {
    const float length = 1.4f + static_cast<float>(Rand()) * 3.0518509e-5f;
    m_head = CVector3(0.0f, 0.0f, 0.1f);
    m_tail = CVector3(0.0f, -length, 0.1f);
    SpawnPosition();
    m_x1 = m_y1 = m_x2 = m_y2 = 0;
}

// Projects before falling, so Draw shows the place held before this move. For a head at -4, a tail
// of -1.5 and the ground at -5, the streak would reach -5.5, so the tail becomes -1.
void CRainDrop::Update() {
    const weather::Projection head = ProjectLocal(m_head);
    const weather::Projection tail = ProjectLocal(m_tail);
    // From the next move on the streak ends on the ground.
    if (m_tail.y + m_position.y < m_ground) m_tail.y = -(m_position.y - m_ground);
    if (head.visible && tail.visible) {
        m_visible = 1;
        m_x1 = head.x;
        m_y1 = head.y;
        m_x2 = tail.x;
        m_y2 = tail.y;
    } else {
        m_visible = 0;
    }
    m_position.y -= 1.6f;
    // Spawn clears the visible flag, so a drop that has just landed is not drawn this frame.
    if (m_position.y < m_ground) Spawn();
}

void CRainDrop::Draw() {
    if (!m_visible || !m_world->dest) return;
    CDirectDrawSurface& dst = *m_world->dest;
    // The threshold is compared with the world z, not the camera depth: particles below it ignore
    // the mask.
    if (m_position.z < m_threshold)
        DrawLightLine(dst, m_x1, m_y1, m_x2, m_y2, kLightLevel);
    else
        DrawLightLineMasked(dst, m_x1, m_y1, m_x2, m_y2, kLightLevel, MaskOf(m_world));
}

// --- snow ---

CSnowFlake::CSnowFlake(const WeatherWorld* world, float threshold, CDirectDrawSurface* flake,
                       NoSpawn)
    : CWeatherParticle(world, threshold), m_flake(flake) {}

CSnowFlake::CSnowFlake(const WeatherWorld* world, float threshold, CDirectDrawSurface* flake)
    : CSnowFlake(world, threshold, flake, NoSpawn{}) {
    SetName("snow");
    SetProc(0, &CSnowFlake::Update);
    SetProc(1, &CSnowFlake::Draw);
    Spawn();
}

void CSnowFlake::Spawn() {
    SpawnPosition();
    m_velocity = CVector3();
    m_point = CVector3(0.0f, 0.0f, 0.01f);
    m_x = m_y = m_scale = 0;
}

// Damping sets a final speed of 0.97 * gravity / 0.03 without wind: about 0.039 per move for snow
// and 0.019 for leaves.
void CSnowFlake::Move(float gravity) {
    const CVector3& wind = m_world->wind;
    m_velocity.y -= gravity;
    // The y part of the wind only switches the gusts on; it never pushes.
    if (wind.y != 0.0f) {
        m_velocity.x += weather::Random() * 0.002f;
        m_velocity.y += weather::Random() * 0.002f;
        m_velocity.z += weather::Random() * 0.002f;
    }
    m_velocity.x += wind.x;
    m_velocity.z += wind.z;
    m_velocity.x *= 0.97f;
    m_velocity.y *= 0.97f;
    m_velocity.z *= 0.97f;
    m_position.x += m_velocity.x;
    m_position.y += m_velocity.y;
    m_position.z += m_velocity.z;
    // Comes before the projection, so a landed flake is projected at its new place in the same
    // move.
    if (m_position.y < m_ground) Spawn();
    // The tests are strict, so a flake set exactly on the opposite edge is not sent back by the
    // later tests.
    if (m_position.x < -m_hx) m_position.x = m_hx;
    if (m_position.z < -m_hz) m_position.z = m_hz;
    if (m_position.x > m_hx) m_position.x = -m_hx;
    if (m_position.z > m_hz) m_position.z = -m_hz;
    const weather::Projection p = ProjectLocal(m_point);
    if (p.visible) {
        m_visible = 1;
        m_x = p.x;
        m_y = p.y;
        // s is at most 400 / the near limit, so it fits.
        m_scale = static_cast<int32_t>(p.s);
    } else {
        m_visible = 0;
    }
}

void CSnowFlake::Update() {
    Move(0.0012f);
}

int32_t CSnowFlake::DrawSize() const {
    const int32_t n = m_scale / 12;
    return n < 2 ? 2 : n;
}

void CSnowFlake::Draw() {
    if (!m_visible || !m_world->dest || !m_flake) return;
    CDirectDrawSurface& dst = *m_world->dest;
    const int32_t n = DrawSize();
    if (m_position.z < m_threshold)
        StretchAddBlt(dst, m_x, m_y, n, n, *m_flake);
    else
        StretchAddBltMasked(dst, m_x, m_y, n, n, *m_flake, MaskOf(m_world));
}

// --- leaves ---

const CFallingObject::SpriteInfo CFallingObject::kSpriteTable[kSprites] = {
    {48, 48, 6, 500}, {48, 48, 8, 50},  {48, 48, 8, 50}, {80, 64, 6, 500}, {80, 80, 8, 50},
    {112, 48, 8, 50}, {80, 64, 6, 500}, {80, 80, 8, 50}, {112, 48, 8, 50},
};

// An index of -1 becomes 8. m_info reads m_index, so m_index must stay declared first.
CFallingObject::CFallingObject(const WeatherWorld* world, float threshold,
                               CDirectDrawSurface* sprite, int32_t index)
    : CSnowFlake(world, threshold, sprite, NoSpawn{}),
      m_index(((index % kSprites) + kSprites) % kSprites),
      m_info(kSpriteTable[m_index]) {
    SetName("fallingobject");
    SetProc(0, &CFallingObject::Update);
    SetProc(1, &CFallingObject::Draw);
    m_frame = Rand() % m_info.frames;
    m_tick = Rand() % 3;
    m_angularSpeed = Rand() % 10;
    m_angle = Rand() & 1023;
    Spawn();
}

void CFallingObject::Update() {
    Move(0.0006f);
    m_tick += 1;
    m_angle = (m_angle + m_angularSpeed) & 1023;
    // A delay of 50 shows each frame for 51 updates, because the counter must exceed it.
    if (m_tick > m_info.delay) {
        m_tick = 0;
        if (++m_frame >= m_info.frames) m_frame = 0;
    }
}

int32_t CFallingObject::DrawSize() const {
    const int32_t n = m_scale / 12;
    return n < 1 ? 2 : n;
}

// The division is done in integers: a size of 4 and a width of 48 give 4096 / 48 = 85.
float CFallingObject::Zoom() const {
    return static_cast<float>((DrawSize() * 1024) / m_info.width);
}

void CFallingObject::Draw() {
    if (!m_visible || !m_world->dest || !m_flake) return;
    CDirectDrawSurface& dst = *m_world->dest;
    // The animation frames lie side by side: frame 2 of a 48 wide sprite starts at 96.
    const int32_t srcX = m_frame * m_info.width;
    if (m_position.z < m_threshold)
        RotateKeyBlt(dst, m_x, m_y, *m_flake, srcX, 0, m_info.width, m_info.height, m_angle,
                     Zoom());
    else
        RotateKeyBltMasked(dst, m_x, m_y, *m_flake, srcX, 0, m_info.width, m_info.height, m_angle,
                           Zoom(), MaskOf(m_world));
}

}  // namespace tessaroy
