// The weather commands of the scene group: rain, snow and leaves over the scene, their power,
// speed, camera and wind, and the mask picture that keeps them off parts of the scene. Every
// setting is kept in the story record first, so that a loaded game restarts its weather as it
// was and a setting given before its layer starts is used when it does.
#include <algorithm>
#include <cstring>
#include <string>

#include "effects/weather_effects.h"
#include "gfx/alpha_plane.h"
#include "script/command_ids.h"
#include "script/scene_composer.h"
#include "script/script_data.h"

namespace tessaroy {

namespace {

// Indexes into the story record's views array. The camera commands write all views, the wind
// command just the snow and leaf ones.
enum View { kRainView = 0, kSnowView = 1, kLeafView = 2 };

// Copies script arguments 0 to 2 in order. The array reference makes the compiler reject a field
// that does not hold exactly three values.
void StoreVector(int32_t (&field)[3], CScriptData& data) {
    for (int i = 0; i < 3; ++i) field[i] = data.ArgValue(i);
}

}  // namespace

// Drops the old mask before looking at the argument, so the early returns for "OFF" and for an
// overlong name both leave an empty name and an open plane.
void CSceneComposer::LoadWeatherMask(CScriptData& data) {
    WeatherState& w = data.State().weather;
    // Zeroing the whole field also supplies the terminator, since the later memcpy copies just the
    // characters.
    std::memset(w.maskName, 0, sizeof w.maskName);
    CAlphaPlane& mask = m_mask.AlphaPlane();
    mask.FillAll(0);
    // Set ahead of the returns, because removing a mask changes the picture as much as loading
    // one.
    m_redraw = true;
    if (data.ArgIs(0, "OFF")) return;
    const std::string name(data.Arg(0));
    // The >= keeps one byte for the terminating zero: a 32-byte field would take at most 31
    // characters.
    if (name.size() >= sizeof w.maskName) {
        data.ReportError("weather mask name \"" + name + "\" too long; no mask");
        return;
    }
    std::memcpy(w.maskName, name.data(), name.size());
    if (!FillWeatherMask(name))
        data.ReportError("weather mask \"" + name +
                         "\" missing from the picture archive or unreadable; no mask");
}

// Clears the plane before loading, so a failed load leaves it open instead of keeping the previous
// mask. With an 800x600 mask and a 640x480 picture, the top left 640x480 is copied and the
// remainder stays 0.
bool CSceneComposer::FillWeatherMask(const std::string& name) {
    CAlphaPlane& mask = m_mask.AlphaPlane();
    mask.FillAll(0);
    CAlphaPlane picture;
    if (picture.Load(name, Pictures()) != 0) return false;
    // Only the part that both cover: a smaller picture leaves the rest of the mask open.
    mask.BltPlane(0, 0, std::min(mask.Width(), picture.Width()),
                  std::min(mask.Height(), picture.Height()), picture, 0, 0, CAlphaPlane::kModeCopy);
    return true;
}

// Each setting goes into the story record whether or not weather layers exist; the layers are then
// told if present. Returning false means the command was none of these and the record is
// untouched.
bool CSceneComposer::WeatherCommand(CScriptData& data) {
    WeatherState& w = data.State().weather;
    CWeatherLayers* layers = m_context.weather;
    CDirectDrawSurface* dst = m_context.destination;
    const CAlphaPlane* mask = &m_mask.AlphaPlane();
    // Only the rain, snow and leaf switches use this. For them any argument other than "ON" counts
    // as off.
    const bool on = data.ArgIs(0, "ON");
    switch (data.Command()) {
        case CommandId::kWeatherMask: {
            LoadWeatherMask(data);
            break;
        }
        case CommandId::kRain: {
            w.rainOn = on ? 1 : 0;
            if (layers && on) {
                // Power and speed come from the record, so values given while the rain was off
                // apply from its start.
                layers->rain.Start(w.rainPower, dst, mask, -10.0f);
                layers->rain.SetSpeed(w.rainSpeed);
            } else if (layers) {
                layers->rain.Stop();
            }
            m_redraw = true;
            break;
        }
        case CommandId::kSnow: {
            w.snowOn = on ? 1 : 0;
            if (on) {
                // A missing picture name and an overlong one both fall back to the default, so the
                // snow starts either way.
                std::string image = data.Arg(1).empty() ? "yuki.bmp" : std::string(data.Arg(1));
                if (image.size() >= sizeof w.snowImage) {
                    data.ReportError("snow picture name \"" + image +
                                     "\" too long; \"yuki.bmp\" used");
                    image = "yuki.bmp";
                }
                // Without the clearing, a shorter name would keep the tail of a longer one:
                // "yuki.bmp" over "snowflake1.bmp" would read "yuki.bmpe1.bmp".
                std::memset(w.snowImage, 0, sizeof w.snowImage);
                std::memcpy(w.snowImage, image.data(), image.size());
                if (layers) layers->snow.Start(w.snowPower, dst, image, mask, 0.0f);
            } else if (layers) {
                layers->snow.Stop();
            }
            break;
        }
        case CommandId::kLeaf: {
            w.leafOn = on ? 1 : 0;
            if (on) {
                // Read only when switching on, so switching off keeps the last threshold and kind
                // in the record. The script gives the threshold first, while Start takes the kind
                // first.
                w.leafThreshold = data.ArgValue(1);
                w.leafKind = data.ArgValue(2);
                if (layers)
                    layers->leaf.Start(w.leafPower, dst, w.leafKind, mask, float(w.leafThreshold));
            } else if (layers) {
                layers->leaf.Stop();
            }
            break;
        }
        case CommandId::kRainPow: {
            w.rainPower = data.ArgValue(0);
            // A stopped effect is not told; the power waits in the record. After a power of 50
            // with the rain off, the next "ON" passes 50 to Start. Snow and leaves work the same
            // way.
            if (layers && layers->rain.Running()) layers->rain.SetPower(w.rainPower);
            break;
        }
        case CommandId::kSnowPow: {
            w.snowPower = data.ArgValue(0);
            if (layers && layers->snow.Running()) layers->snow.SetPower(w.snowPower);
            break;
        }
        case CommandId::kLeafPow: {
            w.leafPower = data.ArgValue(0);
            if (layers && layers->leaf.Running()) layers->leaf.SetPower(w.leafPower);
            break;
        }
        case CommandId::kRainSpeed: {
            w.rainSpeed = data.ArgValue(0);
            // Unlike the power, the speed is passed on even when the effect is not running.
            if (layers) layers->rain.SetSpeed(w.rainSpeed);
            break;
        }
        case CommandId::kSnowSpeed: {
            w.snowSpeed = data.ArgValue(0);
            if (layers) layers->snow.SetSpeed(w.snowSpeed);
            break;
        }
        case CommandId::kCameraPosition: {
            for (WeatherView& v : w.views) StoreVector(v.cameraPosition, data);
            if (layers) {
                // All views have just received the same three values, so the rain view can stand
                // for the others.
                const int32_t* p = w.views[kRainView].cameraPosition;
                // The casts give the braced list a single element type, which the loop needs to
                // walk over effects of different classes.
                for (CWeatherEffect* e : {static_cast<CWeatherEffect*>(&layers->rain),
                                          static_cast<CWeatherEffect*>(&layers->snow),
                                          static_cast<CWeatherEffect*>(&layers->leaf)})
                    e->SetCameraPosition(float(p[0]), float(p[1]), float(p[2]));
            }
            break;
        }
        case CommandId::kCameraDirection: {
            for (WeatherView& v : w.views) StoreVector(v.cameraDirection, data);
            if (layers) {
                const int32_t* d = w.views[kRainView].cameraDirection;
                for (CWeatherEffect* e : {static_cast<CWeatherEffect*>(&layers->rain),
                                          static_cast<CWeatherEffect*>(&layers->snow),
                                          static_cast<CWeatherEffect*>(&layers->leaf)})
                    e->SetCameraDirection(d[0], d[1], d[2]);
            }
            break;
        }
        case CommandId::kWindDirection: {
            // Wind goes to snow and leaves alone; the rain view's wind field and the rain effect
            // are left as they were.
            StoreVector(w.views[kSnowView].windDirection, data);
            StoreVector(w.views[kLeafView].windDirection, data);
            if (layers) {
                const int32_t* d = w.views[kSnowView].windDirection;
                layers->snow.SetWind(float(d[0]), float(d[1]), float(d[2]));
                layers->leaf.SetWind(float(d[0]), float(d[1]), float(d[2]));
            }
            break;
        }
        // Nothing has been stored or started by this point, so the caller can still treat the
        // command as something else.
        default:
            return false;
    }
    return true;
}

}  // namespace tessaroy
