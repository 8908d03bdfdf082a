// The rain, snow and leaf layers.
#include "effects/weather_effects.h"

#include "core/error_log.h"
#include "core/random.h"
#include "effects/surface_ops.h"
#include "gfx/alpha_plane.h"
#include "platform/clock.h"

namespace tessaroy {

// Runs the rain, snow and leaf layers on a shared base. A start passes BeginStart, joins the task
// list, adds its particles and ends with FinishStart; the layers differ in the pictures they load
// and the particle MakeParticle returns. From then on FrameProc rebuilds the view, copies the
// background unless a transition runs, and drives the particle list. Particles are handed a
// pointer to m_world, through which the layer shares its view, destination, mask and wind with
// them.
CWeatherEffect::CWeatherEffect(const std::string& name, int32_t speed) : m_speed(speed) {
    SetName(name);
    SetProc(0, &CWeatherEffect::FrameProc);
    BuildView();
}

CWeatherEffect::~CWeatherEffect() {
    m_particles.KillAll();
}

void CWeatherEffect::SetCameraDirection(int32_t a, int32_t b, int32_t c) {
    constexpr double kRadians = 0.017453292519943295;
    m_cameraDirection = CVector3(static_cast<float>(a * kRadians), static_cast<float>(b * kRadians),
                                 static_cast<float>(c * kRadians));
}

int32_t CWeatherEffect::ParticleCount() {
    int32_t n = 0;
    // The walk begins after Head and stops at Tail, so the list's end markers are not counted.
    for (CTask* t = m_particles.Head()->Next(); t && t != m_particles.Tail(); t = t->Next())
        if (!t->Killed()) ++n;
    return n;
}

bool CWeatherEffect::BeginStart(int32_t count, CDirectDrawSurface* background,
                                const CAlphaPlane* mask, float threshold) {
    // A running layer refuses a second start and keeps its settings; Stop has to come first.
    if (count < 1 || m_running) return false;
    if (count > kMaxPower) {
        ErrorLog().Printf("%s::Start count %d is more than %d", Name().c_str(), count, kMaxPower);
        count = kMaxPower;
    }
    m_running = 1;
    m_background = background;
    m_world.mask = mask;
    m_world.dest = m_context.backBuffer ? m_context.backBuffer() : nullptr;
    m_threshold = threshold;
    m_count = count;
    m_pending = 0;
    // A stop earlier in this frame is taken back: the layer keeps its place in the list.
    Revive();
    return true;
}

void CWeatherEffect::JoinTaskList() {
    if (m_context.tasks) m_context.tasks->AddTask(this, kPriority);
}

void CWeatherEffect::AddParticles(int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        m_particles.AddTask(MakeParticle(), CWeatherParticle::kPriority, 1);
}

void CWeatherEffect::FinishStart() {
    BuildView();
    // The reference lies one interval ahead, so the first move comes after two: at speed 64 and a
    // start at 1000, the reference is 1064 and the first move is due at 1128.
    m_reference = GetTime() + static_cast<uint32_t>(m_speed);
}

void CWeatherEffect::BuildView() {
    CMatrix4 v;
    // The world moves opposite to the camera: the default position with z -2 shifts it by +2.
    v.Translate(m_cameraPosition.Negate());
    v.RotateInverse(m_cameraDirection.Negate());
    m_world.view = v;
}

CArchive* CWeatherEffect::Pictures() const {
    return m_context.pictures ? m_context.pictures() : nullptr;
}

void CWeatherEffect::StopCommon() {
    Kill();
    m_running = 0;
    m_particles.KillAll();
    m_pending = 0;
}

// A decrease is only noted here and carried out later by PerformRemovals. Going from 100 to 60
// sets m_pending to 40; raising to 80 before any removal takes 20 of those back and makes no new
// particles, leaving 20 to remove.
void CWeatherEffect::SetPower(int32_t n) {
    if (n < 1) {
        Stop();
        return;
    }
    // A stopped layer has no particles to add to; its next start gives the count.
    if (!m_running) return;
    if (n > kMaxPower) {
        ErrorLog().Printf("%s::SetPower %d is more than %d", Name().c_str(), n, kMaxPower);
        n = kMaxPower;
    }
    if (n == m_count) return;
    if (n > m_count) {
        // Particles still waiting to be removed stay instead of new ones being made, so the
        // list never holds more than the largest power asked for.
        int32_t more = n - m_count;
        const int32_t kept = more < m_pending ? more : m_pending;
        m_pending -= kept;
        more -= kept;
        AddParticles(more);
    } else {
        // Added to what an earlier decrease has not removed yet: every decrease is carried out.
        m_pending += m_count - n;
    }
    m_count = n;
}

void CWeatherEffect::FrameProc() {
    BuildView();
    if (m_world.dest && m_background &&
        !(m_context.transitionRunning && m_context.transitionRunning())) {
        // Refused (and harmless) when the background is the back buffer itself.
        Blt(*m_world.dest, 0, 0, m_world.dest->Width(), m_world.dest->Height(), *m_background, 0, 0,
            0);
    }
    const uint32_t now = GetTime();
    // The signed difference survives the clock's wrap, and the reference may lie ahead of the
    // clock (it does right after a start).
    const bool due = MovesEveryFrame() || static_cast<int32_t>(now - m_reference) >= m_speed;
    if (due) {
        // Set to the current time rather than advanced by one interval, so a long pause leads to
        // one move and not a burst of them.
        m_reference = now;
        m_particles.RunPhase(0);
        m_particles.RunPhase(1);
        m_particles.EndFrame();
        PerformRemovals();
    } else {
        m_particles.RunPhase(1);
        m_particles.EndFrame();
    }
}

// Ends only particles that are not visible at the moment, so a lower power never makes one vanish
// in view. What cannot be removed yet stays in m_pending for the next due frame.
void CWeatherEffect::PerformRemovals() {
    for (CTask* t = m_particles.Head()->Next(); m_pending > 0 && t && t != m_particles.Tail();
         t = t->Next()) {
        // The priority test guards the cast below: AddParticles gives this priority to the
        // particles it adds.
        if (t->Priority() != CWeatherParticle::kPriority || t->Killed()) continue;
        if (static_cast<CWeatherParticle*>(t)->Visible()) continue;
        t->Kill();
        --m_pending;
    }
}

// --- rain ---

CRainEffect::CRainEffect() : CWeatherEffect("CRainEffect", 64) {}

void CRainEffect::Start(int32_t count, CDirectDrawSurface* background, const CAlphaPlane* mask,
                        float threshold) {
    if (!BeginStart(count, background, mask, threshold)) return;
    JoinTaskList();
    // Count() and not the argument, because BeginStart may have lowered it: a request for 5000
    // makes 2000.
    AddParticles(Count());
    FinishStart();
}

void CRainEffect::Stop() {
    if (!Running()) return;
    StopCommon();
}

CWeatherParticle* CRainEffect::MakeParticle() {
    return new CRainDrop(&m_world, m_threshold);
}

// --- snow ---

CSnowEffect::CSnowEffect() : CWeatherEffect("CSnowEffect", 32) {}

void CSnowEffect::LoadPicture(CDirectDrawSurface& surface, const std::string& name) {
    // Emptied first, so a failed load does not leave the picture of an earlier start in use.
    surface.Release();
    const int32_t r = surface.Load(name, Pictures());
    if (r != 0)
        ErrorLog().Printf("%s: picture %s not loaded (%d)", Name().c_str(), name.c_str(), r);
}

void CSnowEffect::Start(int32_t count, CDirectDrawSurface* background, const std::string& picture,
                        const CAlphaPlane* mask, float threshold) {
    if (!BeginStart(count, background, mask, threshold)) return;
    LoadPicture(m_flake, picture);
    JoinTaskList();
    // Every start resets the wind, so SetWind has to be called after Start to have an effect.
    m_world.wind = CVector3();
    AddParticles(Count());
    FinishStart();
}

void CSnowEffect::Stop() {
    if (!Running()) return;
    // The flakes were given a pointer to m_flake. Release empties the surface, but the member
    // itself stays in place.
    m_flake.Release();
    StopCommon();
    if (m_context.setTransitionRunning) m_context.setTransitionRunning(0);
}

CWeatherParticle* CSnowEffect::MakeParticle() {
    return new CSnowFlake(&m_world, m_threshold, &m_flake);
}

// --- leaves ---

const char* const CLeafEffect::kSpriteNames[CFallingObject::kSprites] = {
    "sakura00.bmp",   "sakura01.bmp", "sakura02.bmp", "midoriha00.bmp", "midoriha01.bmp",
    "midoriha02.bmp", "chaha00.bmp",  "chaha01.bmp",  "chaha02.bmp",
};

CLeafEffect::CLeafEffect() : CSnowEffect("CLeafEffect", 32) {}

void CLeafEffect::Start(int32_t count, CDirectDrawSurface* background, int32_t kind,
                        const CAlphaPlane* mask, float threshold) {
    if (!BeginStart(count, background, mask, threshold)) return;
    if (kind < 0 || kind >= kKinds) {
        ErrorLog().Printf("CLeafEffect::Start kind %d is not 0..%d", kind, kKinds - 1);
        kind = kind < 0 ? 0 : kKinds - 1;
    }
    // Has to be set before AddParticles, since MakeParticle picks the sprite by it.
    m_kind = kind;
    JoinTaskList();
    m_world.wind = CVector3();
    for (int32_t i = 0; i < CFallingObject::kSprites; ++i)
        LoadPicture(m_sprites[i], kSpriteNames[i]);
    AddParticles(Count());
    FinishStart();
}

void CLeafEffect::Stop() {
    if (!Running()) return;
    for (CDirectDrawSurface& s : m_sprites) s.Release();
    StopCommon();
    if (m_context.setTransitionRunning) m_context.setTransitionRunning(0);
}

// Each kind owns three consecutive sprites: kind 1 with a remainder of 2 gives index 5,
// midoriha02.bmp.
CWeatherParticle* CLeafEffect::MakeParticle() {
    // The index is drawn before the leaf draws its own numbers.
    const int32_t index = Rand() % 3 + m_kind * 3;
    return new CFallingObject(&m_world, m_threshold, &m_sprites[index], index);
}

// --- the set ---

CWeatherLayers::CWeatherLayers(const WeatherContext& context) {
    // SetContext takes its argument by value, so each layer keeps its own copy. BeginStart reads
    // the back buffer through it, so this comes before any start.
    rain.SetContext(context);
    snow.SetContext(context);
    leaf.SetContext(context);
}

}  // namespace tessaroy
