// The SDL window, its menu overlay and the translation of SDL events into messages.
#include "platform/window.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/environment.h"
#include "platform/menu.h"
#include "platform/text_codec.h"

namespace tessaroy {

namespace {

// Set by InitPlatformVideo. Without a display there is no renderer, no ImGui context and no system
// cursor, yet the handle, the messages and the copy of the last frame work as usual.
bool g_headless = false;
// Recorded in a headless run too, so GetCapture answers the same there; just the call that makes
// SDL capture the mouse is left out.
WindowHandle g_capture = nullptr;
// Windows by handle, not owned. Create adds the entry and the destroyer takes it out, so a handle
// found here belongs to a window that still exists.
std::map<WindowHandle, PlatformWindow*> g_windows;
bool g_videoUp = false;
RendererChoice g_rendererChoice = RendererChoice::kAuto;
// The menu font: its file, looked up by fontconfig (some tens of milliseconds reading its
// configuration), and the file's bytes (megabytes for a Japanese font), read while SDL connects
// to the display and the window comes up. The bytes are malloc'ed, as the font atlas that takes
// them frees them.
struct FreeBytes {
    void operator()(void* p) const { std::free(p); }
};
// The size counts only while bytes is set. A failed read leaves the file name alone, and the atlas
// then loads from that path.
struct MenuFont {
    std::string file;
    std::unique_ptr<void, FreeBytes> bytes;
    size_t size = 0;
};
// Valid from InitPlatformVideo until the first window with a renderer takes the result. A later
// window finds it empty and looks the font up itself.
std::future<MenuFont> g_menuFont;
constexpr float kMenuFontPx = 16.0f;
// UI frames drawn after each input event, so ImGui settles what the input changed.
constexpr int32_t kUiFramesAfterInput = 3;
// Padding above and below the menu text. With the 16 pixel font the bar is 16 + 2 * 3 = 22 pixels
// high, the figure MenuBarHeight gives to the layout code.
constexpr float kMenuPadY = 3.0f;

// Maps an SDL key to the Windows virtual key code. Letters give their capital, so SDLK_c becomes
// 'A' + 2 = 'C'; left and right modifiers share one code, and so do the two Enter keys. 0 means
// the key has no code here, and TranslateEvent then posts nothing.
uint32_t VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + static_cast<uint32_t>(k - SDLK_F1);
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        default:
            return 0;
    }
}

// Asks SDL for the buttons and modifiers at the moment of the call instead of taking them from the
// event being translated. The result is the wParam of the mouse messages, and the low half of it
// for the wheel.
uintptr_t MouseKeyFlags() {
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod mod = SDL_GetModState();
    uintptr_t f = 0;
    if (buttons & SDL_BUTTON_LMASK) f |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) f |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) f |= MK_MBUTTON;
    if (mod & KMOD_SHIFT) f |= MK_SHIFT;
    if (mod & KMOD_CTRL) f |= MK_CONTROL;
    return f;
}

// fontconfig answers with the closest font it has, so the file may be another font than the one
// named when that is not installed. An empty string means that no font was found.
std::string JapaneseFontFile() {
    std::string file;
    if (!FcInit()) return file;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
    if (!pat) return file;
    // Both substitutions have to come before the match: they fill in the configured aliases and
    // the default properties that FcFontMatch compares.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
        // The path belongs to the matched pattern, so it is copied into the string before the
        // pattern is destroyed.
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

// fontconfig keeps what it reads for the process's life; in a leak-checked build, as on the
// main thread where the tests suspend the check around the display's libraries, that is not
// reported as a leak.
MenuFont MenuFontOnItsThread() {
    MenuFont font;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    font.file = JapaneseFontFile();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    // Without the bytes (unreadable, too large) the atlas reads the file itself, as before.
    if (std::FILE* f = font.file.empty() ? nullptr : std::fopen(font.file.c_str(), "rb")) {
        long size = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
        // Empty files and those above 1 GiB are passed over. The limit also keeps the size within
        // the int that the atlas takes in UpdateFont.
        if (size > 0 && size <= (long{1} << 30) && std::fseek(f, 0, SEEK_SET) == 0) {
            font.bytes.reset(std::malloc(static_cast<size_t>(size)));
            if (font.bytes &&
                std::fread(font.bytes.get(), 1, static_cast<size_t>(size), f) == size_t(size))
                font.size = static_cast<size_t>(size);
            else
                font.bytes.reset();
        }
        std::fclose(f);
    }
    return font;
}

// The small program icon, drawn rather than loaded: a dark tile with a light "T".
SDL_Surface* MakeIcon() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The crossbar is 20 pixels wide and 5 high, the stem 6 wide and 21 high; they overlap
            // in the top five rows.
            bool bar =
                (y >= 6 && y < 11 && x >= 6 && x < 26) || (x >= 13 && x < 19 && y >= 6 && y < 27);
            // The tile brightens from top to bottom: red runs from 40 to 133 and green from 30 to
            // 92 over the 32 rows, so neither spills out of its byte.
            uint32_t bg =
                0xFF000000u | (uint32_t(40 + y * 3) << 16) | (uint32_t(30 + y * 2) << 8) | 90u;
            // The pitch is in bytes and may be larger than the row, hence the division by 4 to
            // step in whole pixels.
            px[y * (s->pitch / 4) + x] = bar ? 0xFFF4ECD8u : bg;
        }
    return s;
}

}  // namespace

// Largest rectangle with the picture's proportions, centred in the area. An 800 x 600 picture in
// 1920 x 1080 compares 1920 * 600 with 1080 * 800; the area is the wider one, so the height stays
// 1080, the width becomes 1080 * 800 / 600 = 1440 and the left edge 240. With an empty picture or
// area the area itself comes back.
Viewport FitPicture(int32_t areaX, int32_t areaY, int32_t areaW, int32_t areaH, int32_t picW,
                    int32_t picH) {
    Viewport v{areaX, areaY, areaW, areaH};
    if (picW <= 0 || picH <= 0 || areaW <= 0 || areaH <= 0) return v;
    // Compare areaW / areaH with picW / picH in integers.
    if (int64_t(areaW) * picH > int64_t(areaH) * picW) {
        v.w = static_cast<int32_t>(int64_t(areaH) * picW / picH);
        v.x = areaX + (areaW - v.w) / 2;
    } else {
        v.h = static_cast<int32_t>(int64_t(areaW) * picH / picW);
        v.y = areaY + (areaH - v.h) / 2;
    }
    return v;
}

// Maps a window point to a picture pixel and tells whether it lies inside the picture. The
// coordinates are also written for a point outside it, which may be negative or past the edge,
// because a capturing window still receives those.
bool WindowToClient(const Viewport& vp, int32_t picW, int32_t picH, int32_t wx, int32_t wy,
                    int32_t* cx, int32_t* cy) {
    if (vp.w <= 0 || vp.h <= 0) return false;
    // Plain division rounds towards zero and would put points just left of the picture on column
    // 0. With the picture 800 wide shown 1440 wide from x = 240, window x 239 gives -800 / 1440,
    // which floors to -1 and so counts as outside.
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    *cx = static_cast<int32_t>(floorDiv(int64_t(wx - vp.x) * picW, vp.w));
    *cy = static_cast<int32_t>(floorDiv(int64_t(wy - vp.y) * picH, vp.h));
    return *cx >= 0 && *cy >= 0 && *cx < picW && *cy < picH;
}

// The reverse of WindowToClient, used to warp the cursor and place popups. In the 800 to 1440
// example with left edge 240, client x 1 gives 3 * 1440 / 1600 = 2, so window x 242, and 2 * 800 /
// 1440 leads back to 1. The picture size must not be 0, as it is the divisor.
void ClientToWindow(const Viewport& vp, int32_t picW, int32_t picH, int32_t cx, int32_t cy,
                    int32_t* wx, int32_t* wy) {
    // The centre of the client pixel, so the mapping back lands on the same pixel.
    *wx = vp.x + static_cast<int32_t>((int64_t(cx) * 2 + 1) * vp.w / (int64_t(picW) * 2));
    *wy = vp.y + static_cast<int32_t>((int64_t(cy) * 2 + 1) * vp.h / (int64_t(picH) * 2));
}

// Read when a window creates its renderer, so it has to be set before Create; a window that is
// already up keeps the renderer it has.
void SetRendererChoice(RendererChoice choice) {
    g_rendererChoice = choice;
}

// An explicit choice wins over what the machine offers. Left on automatic, software is taken when
// there is no graphics device or when GL would be rendered by the processor anyway.
bool UsesSoftwareRenderer(RendererChoice choice, bool graphicsDevice, bool softwareGlForced) {
    if (choice != RendererChoice::kAuto) return choice == RendererChoice::kSoftware;
    return !graphicsDevice || softwareGlForced;
}

// Looks for device nodes without loading a driver. The error code keeps a missing folder from
// throwing: the iterator is then at its end at once and the answer is false.
bool HaveGraphicsDevice(const std::string& devFolder) {
    std::error_code ec;
    if (std::filesystem::exists(devFolder + "/nvidiactl", ec)) return true;
    for (const auto& e : std::filesystem::directory_iterator(devFolder + "/dri", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
}

namespace {
// Unset, empty, "0" and "false" count as not forced. The comparison is exact, so another spelling
// such as "False" counts as forced.
bool SoftwareGlForced() {
    std::optional<std::string> v = EnvironmentValue("LIBGL_ALWAYS_SOFTWARE");
    return v && !v->empty() && *v != "0" && *v != "false";
}

SDL_Renderer* CreateRenderer(SDL_Window* w) {
    const bool software =
        UsesSoftwareRenderer(g_rendererChoice, HaveGraphicsDevice(), SoftwareGlForced());
    SDL_Renderer* r = nullptr;
    // A failed accelerated renderer is not the end: control falls through to the software one
    // below.
    if (!software) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
    if (r) return r;
    // The window's own pixels through the X server's shared memory: left to itself, SDL would
    // make a GL context to judge whether a GL texture suits better, loading the GL driver after
    // all.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
}
}  // namespace

// The font thread starts before SDL does, so that the two slow jobs overlap. The valid() test
// keeps a second call from starting another search while the first result has not been taken.
bool InitPlatformVideo(bool headless) {
    g_headless = headless;
    if (!headless && !g_menuFont.valid()) {
        try {
            g_menuFont = std::async(std::launch::async, MenuFontOnItsThread);
        } catch (const std::system_error&) {
            // No thread to spare: the window looks the font up itself.
        }
    }
    // The driver hints have to be set before SDL_InitSubSystem, which is where SDL picks the video
    // driver.
    if (headless) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    }
    // The program decides what the close box and focus loss mean.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    g_videoUp = true;
    return true;
}

bool IsHeadless() {
    return g_headless;
}

// Clearing the flag makes a second call harmless and lets a later Create bring the video up again.
void ShutdownPlatformVideo() {
    if (g_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_videoUp = false;
}

struct PlatformWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Cursor* arrow = nullptr;
    // True while the ImGui context and its two backends exist. ImGui calls depend on it, since
    // there is no context in a headless run or when no renderer could be made.
    bool imgui = false;
    std::string fontFile;
    MenuFont fontRead;         // the file's bytes read ahead, for the first atlas only
    std::set<ImWchar> glyphs;  // every character the font atlas holds
    bool fontDirty = true;
    bool fontRebuilt = false;  // the atlas was remade: its texture is made by the next UI frame
    ImVector<ImWchar> ranges;
    uint32_t lastRender = 0;
    // The window shows something other than the last render: a new picture, a changed menu,
    // an expose or resize from the window system.
    bool renderOwed = true;
    // UI frames still to draw after input, so the menu settles (a click opens a menu in one
    // frame and draws it in the next).
    int32_t uiFramesOwed = 0;
    // The menu text revision whose characters have been noted. Render walks the menus again when
    // CMenu::TextRevision differs from it.
    uint64_t notedRevision = ~uint64_t{0};
    // An open popup: the menu, its position and the choice.
    CMenu* popup = nullptr;
    // Set for the first frame of a popup, because ImGui::OpenPopup has to be called inside a UI
    // frame and just once.
    bool popupOpening = false;
    float popupX = 0, popupY = 0;
    uint32_t popupChoice = 0;
    // An open modal dialog's drawing.
    const std::function<void()>* modal = nullptr;
    // The modeless tool windows and whether any is open.
    std::function<void()> tools;
    std::function<bool()> toolsOpen;
    // Pictures the UI shows, by key, each a texture of its picture's size.
    struct Picture {
        SDL_Texture* texture = nullptr;
        int32_t w = 0, h = 0;
    };
    std::map<int32_t, Picture> pictures;
    std::vector<uint32_t> pictureScratch;
    bool ToolsOpen() const { return tools && toolsOpen && toolsOpen(); }
    // Has to run while the renderer still exists: SDL_DestroyRenderer frees the renderer's
    // textures itself, and the pointers kept here would then be stale.
    void FreePictures() {
        for (auto& [key, p] : pictures)
            if (p.texture) SDL_DestroyTexture(p.texture);
        pictures.clear();
    }

    // Decodes the text and adds its characters beyond ASCII to the set for the atlas. The bytes E3
    // 81 82 start with 3, then give 3 * 64 + 1 = 0xC1 and 0xC1 * 64 + 2 = 0x3042.
    void NoteText(const std::string& utf8) {
        // Three-byte sequences at most: the atlas holds the basic plane only.
        for (size_t i = 0; i < utf8.size();) {
            unsigned char b = static_cast<unsigned char>(utf8[i]);
            uint32_t c;
            size_t n;
            if (b < 0x80) {
                c = b;
                n = 1;
            } else if ((b & 0xE0) == 0xC0) {
                c = b & 0x1F;
                n = 2;
            } else if ((b & 0xF0) == 0xE0) {
                c = b & 0x0F;
                n = 3;
            } else {
                // A lead byte of a four-byte sequence or a stray continuation byte is stepped over
                // singly; the continuation bytes behind it fit no case either and are skipped the
                // same way.
                i += 1;
                continue;
            }
            // A sequence cut off at the end of the text is dropped instead of being read past the
            // end.
            if (i + n > utf8.size()) break;
            for (size_t k = 1; k < n; ++k)
                c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            i += n;
            // ASCII is in the default ranges already. A character seen before leaves the atlas as
            // it is, so the costly rebuild happens for new ones alone.
            if (c >= 0x80 && glyphs.insert(static_cast<ImWchar>(c)).second) fontDirty = true;
        }
    }
    void NoteMenu(const CMenu& menu) {
        for (size_t i = 0; i < menu.ItemCount(); ++i) {
            const MenuItem& it = menu.ItemAt(i);
            NoteText(CMenu::DisplayText(it.text));
            if (it.submenu) NoteMenu(*it.submenu);
        }
    }
    // Rebuilds the atlas with ASCII and every character noted, before the next UI frame.
    void UpdateFont() {
        // Runs from Render before ImGui::NewFrame, as the atlas must not change within a UI frame.
        // Texts noted in the middle of a frame therefore appear with their glyphs from the next
        // one.
        if (!fontDirty || !imgui) return;
        fontDirty = false;
        fontRebuilt = true;
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->Clear();
        ImFontGlyphRangesBuilder b;
        b.AddRanges(io.Fonts->GetGlyphRangesDefault());
        for (ImWchar c : glyphs) b.AddChar(c);
        b.AddChar(0x2713);
        // The ranges live in a member because the atlas keeps the pointer to them and reads it
        // later, when it builds the glyphs.
        ranges.clear();
        b.BuildRanges(&ranges);
        ImFontConfig cfg;
        // One horizontal sample per pixel keeps the texture small, which counts with the many
        // glyphs of Japanese text.
        cfg.OversampleH = 1;
        ImFont* added = nullptr;
        // The bytes read ahead serve one atlas. After release() the pointer is null, so later
        // rebuilds take the branch that loads the file by name.
        if (fontRead.bytes) {
            // The atlas owns the bytes from here and frees them.
            const int size = static_cast<int>(fontRead.size);
            added = io.Fonts->AddFontFromMemoryTTF(fontRead.bytes.release(), size, kMenuFontPx,
                                                   &cfg, ranges.Data);
        } else if (!fontFile.empty()) {
            added = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), kMenuFontPx, &cfg, ranges.Data);
        }
        // ImGui needs at least one font to draw with; its built-in one stands in when the file is
        // absent or cannot be loaded.
        if (!added) {
            ImFontConfig def;
            def.SizePixels = kMenuFontPx;
            io.Fonts->AddFontDefault(&def);
        }
        // With the old texture gone, the renderer backend's next NewFrame builds the atlas and
        // uploads a new one.
        ImGui_ImplSDLRenderer_DestroyFontsTexture();
    }
};

PlatformWindow::PlatformWindow() : m_impl(std::make_unique<Impl>()) {}

PlatformWindow::~PlatformWindow() {
    Destroy();
}

// Brings the window up hidden and returns its handle, or null when this object already has a
// window or SDL fails. A missing renderer is no failure: frames are still kept for LastFrame, they
// are just not drawn.
WindowHandle PlatformWindow::Create(const std::string& titleCp932, int32_t x, int32_t y,
                                    int32_t width, int32_t height, WindowProc proc,
                                    void* createParam) {
    if (m_handle) return nullptr;
    if (!g_videoUp && !InitPlatformVideo(g_headless)) return nullptr;
    std::string title = Cp932ToUtf8(titleCp932);
    SDL_Window* w = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN);
    if (!w) return nullptr;
    m_impl->window = w;
    m_handle = reinterpret_cast<WindowHandle>(w);
    m_clientW = width;
    m_clientH = height;
    if (!g_headless) {
        if (SDL_Surface* icon = MakeIcon()) {
            SDL_SetWindowIcon(w, icon);
            SDL_FreeSurface(icon);
        }
        m_impl->renderer = CreateRenderer(w);
        if (m_impl->renderer) {
            IMGUI_CHECKVERSION();
            ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.IniFilename = nullptr;
            io.LogFilename = nullptr;
            ImGui::StyleColorsLight();
            ImGuiStyle& style = ImGui::GetStyle();
            style.DisplaySafeAreaPadding = ImVec2(0, 0);
            style.FramePadding.y = kMenuPadY;
            ImGui_ImplSDL2_InitForSDLRenderer(w);
            ImGui_ImplSDLRenderer_Init(m_impl->renderer);
            m_impl->imgui = true;
            // get() waits for the font thread if it is still reading, and empties the future.
            if (g_menuFont.valid()) {
                m_impl->fontRead = g_menuFont.get();
                m_impl->fontFile = m_impl->fontRead.file;
            } else {
                m_impl->fontFile = JapaneseFontFile();
            }
        }
        // SDL 2 turns text input on by itself on a desktop. It is switched off here because the
        // game works from key events.
        SDL_StopTextInput();
    }
    SetArrowCursor();
    // The handle, the map entry and the window procedure have to be in place before the two
    // creation messages below, since the procedure may already use them.
    g_windows[m_handle] = this;
    RegisterWindowProc(m_handle, proc);
    SetMessagePump([this] { PumpEvents(); });
    // Takes the window down in order of dependence: the ImGui backends before their context, the
    // textures before the renderer that made them, and the SDL window after both. Another window's
    // handle is ignored.
    SetWindowDestroyer([this](WindowHandle h) {
        if (h != m_handle) return;
        if (m_impl->imgui) {
            ImGui_ImplSDLRenderer_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
            m_impl->imgui = false;
        }
        if (m_impl->texture) SDL_DestroyTexture(m_impl->texture);
        m_impl->FreePictures();
        if (m_impl->renderer) SDL_DestroyRenderer(m_impl->renderer);
        if (m_impl->arrow) SDL_FreeCursor(m_impl->arrow);
        SDL_DestroyWindow(m_impl->window);
        m_impl->texture = nullptr;
        m_impl->renderer = nullptr;
        m_impl->arrow = nullptr;
        m_impl->window = nullptr;
        // The modal loops test the handle on each pass, so a window destroyed from inside one of
        // them ends that loop.
        m_handle = nullptr;
        m_menu = nullptr;
        // Has to come before the map entry goes, as ReleaseCapture looks the handle up there to
        // decide whether SDL must let go of the mouse.
        if (g_capture == h) ReleaseCapture();
        g_windows.erase(h);
        SetMessagePump(nullptr);
        SetWindowDestroyer(nullptr);
    });
    SendMessage(m_handle, WM_NCCREATE, 0, reinterpret_cast<intptr_t>(createParam));
    SendMessage(m_handle, WM_CREATE, 0, reinterpret_cast<intptr_t>(createParam));
    return m_handle;
}

void PlatformWindow::Destroy() {
    if (m_handle) DestroyWindow(m_handle);
}

void PlatformWindow::Show(bool visible) {
    if (!m_impl->window) return;
    m_impl->renderOwed = true;
    if (visible)
        SDL_ShowWindow(m_impl->window);
    else
        SDL_HideWindow(m_impl->window);
}

void PlatformWindow::Move(int32_t x, int32_t y) {
    if (m_impl->window && !m_fullScreen) SDL_SetWindowPosition(m_impl->window, x, y);
}

// In full screen the size belongs to the desktop, so the request is dropped; sizes of 0 or less
// are dropped too.
void PlatformWindow::SetOuterSize(int32_t width, int32_t height) {
    if (m_impl->window && !m_fullScreen && width > 0 && height > 0)
        SDL_SetWindowSize(m_impl->window, width, height);
}

int32_t PlatformWindow::MenuHeight() const {
    return MenuBarHeight();
}

// The size is remembered even in full screen, where the window itself is left alone: the viewport
// uses it at once and SetFullScreen(false) restores the window from it. A client of 800 x 600 with
// a menu makes a window of 800 x 622.
void PlatformWindow::SetClientSize(int32_t width, int32_t height) {
    m_clientW = width;
    m_clientH = height;
    m_impl->renderOwed = true;
    if (!m_impl->window || m_fullScreen) return;
    SDL_SetWindowSize(m_impl->window, width, height + (m_menu ? MenuHeight() : 0));
}

void PlatformWindow::ClientSize(int32_t* width, int32_t* height) const {
    *width = m_clientW;
    *height = m_clientH;
}

void PlatformWindow::OuterSize(int32_t* width, int32_t* height) const {
    *width = *height = 0;
    if (m_impl->window) SDL_GetWindowSize(m_impl->window, width, height);
}

void PlatformWindow::Centre() {
    if (m_impl->window && !m_fullScreen)
        SDL_SetWindowPosition(m_impl->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void PlatformWindow::SetTitle(const std::string& titleCp932) {
    if (m_impl->window) SDL_SetWindowTitle(m_impl->window, Cp932ToUtf8(titleCp932).c_str());
}

// The menu is not owned, so it has to outlive its use here; the previous one is handed back. The
// window is not resized: until SetClientSize makes room for the bar, the picture is fitted into
// what is left below it.
CMenu* PlatformWindow::SetMenu(CMenu* menu) {
    CMenu* old = m_menu;
    m_menu = menu;
    m_impl->renderOwed = true;
    if (menu) m_impl->NoteMenu(*menu);
    return old;
}

void PlatformWindow::SetFullScreen(bool on) {
    if (!m_impl->window || on == m_fullScreen) return;
    m_fullScreen = on;
    m_fsMenuShown = false;
    SDL_SetWindowFullscreen(m_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // The size is worked out afresh because the client size or the menu may have changed while the
    // window filled the screen.
    if (!on) SDL_SetWindowSize(m_impl->window, m_clientW, m_clientH + (m_menu ? MenuHeight() : 0));
    Redraw();
}

void PlatformWindow::SetFullScreenMenuShown(bool shown) {
    // Outside full screen the request becomes false, as the bar is shown there whenever a menu is
    // set.
    m_fsMenuShown = shown && m_fullScreen;
    Redraw();
}

void PlatformWindow::DesktopSize(int32_t* width, int32_t* height) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = *height = 0;
    }
}

void SetCapture(WindowHandle wnd) {
    g_capture = wnd;
    if (!g_headless && g_windows.count(wnd)) SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture() {
    // Asked before the handle is cleared, so that SDL's capture ends just when a live window held
    // it.
    if (!g_headless && g_windows.count(g_capture)) SDL_CaptureMouse(SDL_FALSE);
    g_capture = nullptr;
}

WindowHandle GetCapture() {
    return g_capture;
}

void SetCursorPosClient(WindowHandle wnd, int32_t x, int32_t y) {
    auto it = g_windows.find(wnd);
    if (it != g_windows.end()) it->second->WarpCursor(x, y);
}

int32_t MenuBarHeight() {
    return static_cast<int32_t>(kMenuFontPx + 2 * kMenuPadY);
}

void PlatformWindow::WarpCursor(int32_t clientX, int32_t clientY) {
    if (!m_impl->window) return;
    int32_t wx, wy;
    ClientToWindow(CurrentViewport(), m_clientW, m_clientH, clientX, clientY, &wx, &wy);
    SDL_WarpMouseInWindow(m_impl->window, wx, wy);
}

void PlatformWindow::SetArrowCursor() {
    if (g_headless) return;
    if (!m_impl->arrow) m_impl->arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (m_impl->arrow) SDL_SetCursor(m_impl->arrow);
}

// Where the picture lies in the window right now. Rendering and both coordinate mappings go
// through it, so clicks agree with what is drawn.
Viewport PlatformWindow::CurrentViewport() const {
    int32_t w = m_clientW, h = m_clientH;
    if (m_impl->window) SDL_GetWindowSize(m_impl->window, &w, &h);
    if (m_fullScreen) {
        Viewport v = FitPicture(0, 0, w, h, m_clientW, m_clientH);
        // The menu bar in full screen pushes the picture down by its 22 pixels instead of
        // shrinking it, so the scale does not change when the bar comes and goes.
        if (m_fsMenuShown) v.y += MenuHeight();
        return v;
    }
    int32_t top = m_menu ? MenuHeight() : 0;
    if (w == m_clientW && h - top == m_clientH) return Viewport{0, top, m_clientW, m_clientH};
    return FitPicture(0, top, w, h - top, m_clientW, m_clientH);
}

// Converts the changed rectangle into the window's own 32-bit copy and uploads that part to the
// texture. The copy is kept up to date without a renderer too, because LastFrame reads from it.
void PlatformWindow::Present(const PixelView& frame, const FrameRect& dirty) {
    if (frame.Empty()) return;
    // A new size starts from a black copy and drops the texture, which was made for the old size.
    if (frame.width != m_frameW || frame.height != m_frameH || m_frame.empty()) {
        m_frameW = frame.width;
        m_frameH = frame.height;
        m_frame.assign(static_cast<size_t>(m_frameW) * m_frameH, 0);
        if (m_impl->texture) SDL_DestroyTexture(m_impl->texture);
        m_impl->texture = nullptr;
    }
    // The rectangle is clipped to the frame first, as its corner is used as an index into the
    // copy. One that lies wholly outside becomes empty and converts nothing.
    FrameRect r = dirty;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, m_frameW);
    r.bottom = std::min(r.bottom, m_frameH);
    if (!r.Empty())
        ConvertToXrgb8888(frame, r, &m_frame[static_cast<size_t>(r.top) * m_frameW + r.left],
                          m_frameW);
    // Tells PumpEvents that somebody is presenting, so it leaves the drawing to them this time.
    m_presentedSincePump = true;
    if (!m_impl->renderer) return;
    if (!m_impl->texture) {
        m_impl->texture = SDL_CreateTexture(m_impl->renderer, SDL_PIXELFORMAT_RGB888,
                                            SDL_TEXTUREACCESS_STREAMING, m_frameW, m_frameH);
        // A fresh texture holds nothing yet, so the whole copy goes up and not just the changed
        // part; the copy has what earlier calls presented.
        r = FrameRect{0, 0, m_frameW, m_frameH};
    }
    if (m_impl->texture && !r.Empty()) {
        SDL_Rect rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
        SDL_UpdateTexture(m_impl->texture, &rect,
                          &m_frame[static_cast<size_t>(r.top) * m_frameW + r.left], m_frameW * 4);
        m_impl->renderOwed = true;
    }
    // An unchanged picture under a menu nobody touches is not drawn again: an idle screen
    // costs the graphics driver nothing.
    if (m_impl->renderOwed || UiActive()) Render();
}

bool PlatformWindow::SoftwareRenderer() const {
    SDL_RendererInfo info;
    return m_impl->renderer && SDL_GetRendererInfo(m_impl->renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Whether the UI needs a frame although the picture is unchanged. The context is checked first,
// because the questions to ImGui at the end require one.
bool PlatformWindow::UiActive() const {
    const Impl& d = *m_impl;
    if (!d.imgui) return false;
    if (d.popup || d.modal || d.uiFramesOwed > 0 || d.ToolsOpen()) return true;
    bool menuBar = m_menu && (!m_fullScreen || m_fsMenuShown);
    if (!menuBar) return false;
    // A menu open or hovered, or menu texts changed since the last UI frame.
    return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup) || ImGui::GetIO().WantCaptureMouse ||
           d.notedRevision != CMenu::TextRevision();
}

PixelView PlatformWindow::LastFrame() const {
    static uint32_t black = 0;
    PixelView v;
    v.format = kPixelFormat8888;
    if (m_frame.empty()) {
        // Nothing presented yet: the screen is black.
        v.pixels = reinterpret_cast<uint8_t*>(&black);
        v.width = m_clientW > 0 ? m_clientW : 1;
        v.height = m_clientH > 0 ? m_clientH : 1;
        v.pitch = 0;
        return v;
    }
    // The view points into the window's copy and does not own it. A Present with another size
    // replaces that memory, so the view should not be kept across one.
    v.pixels = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(m_frame.data()));
    v.width = m_frameW;
    v.height = m_frameH;
    v.pitch = m_frameW * 4;
    return v;
}

void PlatformWindow::Redraw() {
    if (m_impl->renderer) Render();
}

namespace {

// Draws a menu's items inside an open menu; returns the chosen command or 0.
uint32_t DrawMenuItems(const CMenu& menu) {
    uint32_t chosen = 0;
    for (size_t i = 0; i < menu.ItemCount(); ++i) {
        const MenuItem& it = menu.ItemAt(i);
        // The position in the menu becomes part of the ImGui identity, so two items with the same
        // text in one menu stay apart.
        ImGui::PushID(static_cast<int>(i));
        if (it.separator) {
            ImGui::Separator();
        } else if (it.submenu) {
            if (ImGui::BeginMenu(CMenu::DisplayText(it.text).c_str(), !it.grayed)) {
                // A choice deep in a submenu is passed up level by level. 0 stands for no choice,
                // so an item with the id 0 cannot be reported.
                if (uint32_t c = DrawMenuItems(*it.submenu)) chosen = c;
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(CMenu::DisplayText(it.text).c_str(), nullptr, it.checked,
                                   !it.grayed)) {
            chosen = it.id;
        }
        ImGui::PopID();
    }
    return chosen;
}

}  // namespace

// Draws one complete window image: black, the picture in its viewport, then the UI on top. It
// works from the texture, so it can be repeated without a new frame from the game.
void PlatformWindow::Render() {
    Impl& d = *m_impl;
    if (!d.renderer) return;
    d.lastRender = SDL_GetTicks();
    // Cleared before drawing, so that a request made while the UI is being drawn survives for the
    // next round.
    d.renderOwed = false;
    ++m_renders;
    if (d.uiFramesOwed > 0) --d.uiFramesOwed;
    SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
    SDL_RenderClear(d.renderer);
    if (d.texture) {
        Viewport v = CurrentViewport();
        SDL_Rect dst{v.x, v.y, v.w, v.h};
        SDL_RenderCopy(d.renderer, d.texture, nullptr, &dst);
    }
    // A modal dialog hides the menu bar and the tool windows, so no command can be picked from
    // them while it runs.
    bool menuBar = m_menu && (!m_fullScreen || m_fsMenuShown) && !d.modal;
    const bool tools = !d.modal && d.ToolsOpen();
    if (d.imgui && (menuBar || d.popup || d.modal || tools)) {
        // Texts may have changed since the menus were put up (the first file item's wording).
        if (d.notedRevision != CMenu::TextRevision()) {
            d.notedRevision = CMenu::TextRevision();
            if (m_menu) d.NoteMenu(*m_menu);
            if (d.popup) d.NoteMenu(*d.popup);
        }
        // The order matters: UpdateFont drops the old font texture, the renderer backend's
        // NewFrame makes the new one, and ImGui::NewFrame then needs a finished atlas.
        d.UpdateFont();
        ImGui_ImplSDLRenderer_NewFrame();
        if (d.fontRebuilt && ImGui::GetIO().Fonts->TexID) {
            // The texture holds the glyphs now: the font file's bytes (some 6 MB for a Japanese
            // font) and the atlas's own copy of the pixels are not needed until the next remake,
            // which reads the file again. Without a texture the atlas stays whole for the next
            // attempt at one.
            d.fontRebuilt = false;
            ImGui::GetIO().Fonts->ClearInputData();
            ImGui::GetIO().Fonts->ClearTexData();
        }
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        uint32_t chosen = 0;
        if (menuBar && ImGui::BeginMainMenuBar()) {
            chosen = DrawMenuItems(*m_menu);
            ImGui::EndMainMenuBar();
        }
        if (chosen) {
            PlayerInputScope input;
            // Posted rather than sent, so that the program reacts after this UI frame is complete
            // and not in the middle of it.
            PostMessage(m_handle, WM_COMMAND, chosen, 0);
        }
        if (d.popup) {
            if (d.popupOpening) {
                ImGui::OpenPopup("##popup");
                d.popupOpening = false;
            }
            ImGui::SetNextWindowPos(ImVec2(d.popupX, d.popupY), ImGuiCond_Appearing);
            if (ImGui::BeginPopup("##popup")) {
                if (uint32_t c = DrawMenuItems(*d.popup)) {
                    // The popup is still open in this frame. The next BeginPopup returns false and
                    // clears d.popup, which is what ends the loop in TrackPopupMenu.
                    d.popupChoice = c;
                    ImGui::CloseCurrentPopup();
                }
                ImGui::EndPopup();
            } else {
                d.popup = nullptr;  // closed: chosen, or dismissed by a click elsewhere
            }
        }
        if (tools) d.tools();
        if (d.modal) (*d.modal)();
        ImGui::Render();
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    }
    SDL_RenderPresent(d.renderer);
}

// Shows a popup at a client position and waits for it to close. It returns the chosen id, or 0
// when dismissed or when no UI can be shown; the command is posted as well unless returnCommand is
// set.
uint32_t PlatformWindow::TrackPopupMenu(CMenu& menu, int32_t clientX, int32_t clientY,
                                        bool returnCommand) {
    Impl& d = *m_impl;
    if (g_headless || !d.imgui || d.popup) return 0;
    int32_t wx, wy;
    ClientToWindow(CurrentViewport(), m_clientW, m_clientH, clientX, clientY, &wx, &wy);
    d.popup = &menu;
    d.NoteMenu(menu);
    d.popupOpening = true;
    d.popupX = static_cast<float>(wx);
    d.popupY = static_cast<float>(wy);
    d.popupChoice = 0;
    // A modal loop: the picture stays frozen behind the popup until it closes. Input other than
    // the popup's waits in the queue, as the close box does.
    while (d.popup && m_handle) {
        SDL_Event e;
        while (d.popup && SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_QUIT ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
                (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) {
                // A close request also goes to the program as a message, whereas Escape is used up
                // by dismissing the popup.
                if (e.type != SDL_KEYDOWN) TranslateEvent(&e);
                d.popup = nullptr;
            }
        }
        if (!d.popup) break;
        Render();
        // The pause keeps the waiting loop from taking a whole processor core.
        SDL_Delay(10);
    }
    d.popup = nullptr;
    Render();
    uint32_t choice = d.popupChoice;
    if (choice && !returnCommand) {
        PlayerInputScope input;
        PostMessage(m_handle, WM_COMMAND, choice, 0);
    }
    return choice;
}

// Runs a dialog until afterFrame returns false, the window is closed or it is destroyed. The draw
// callback is called inside the UI frame, afterFrame between frames. True says that the dialog
// ran, not how it ended; false that it could not be shown.
bool PlatformWindow::RunModal(const std::function<void()>& draw,
                              const std::function<bool()>& afterFrame) {
    Impl& d = *m_impl;
    if (g_headless || !d.imgui || d.popup || d.modal || !m_handle) return false;
    // Holds the address of the caller's function, which is enough because it is cleared again
    // before this call returns.
    d.modal = &draw;
    bool open = true;
    while (open && m_handle) {
        SDL_Event e;
        while (open && SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_QUIT ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
                TranslateEvent(&e);
                open = false;
            }
        }
        if (!open) break;
        Render();
        open = afterFrame();
        SDL_Delay(10);
    }
    // Cleared before the last Render, so that the dialog disappears from the window and the menu
    // bar comes back.
    d.modal = nullptr;
    Render();
    return true;
}

void PlatformWindow::NoteUiText(const std::string& utf8) {
    m_impl->NoteText(utf8);
}

void PlatformWindow::SetToolWindows(std::function<void()> draw, std::function<bool()> open) {
    m_impl->tools = std::move(draw);
    m_impl->toolsOpen = std::move(open);
    m_impl->renderOwed = true;
}

// Gives the UI a texture of the picture, for use as an ImGui texture id. It stays the window's
// property and is replaced when the same key comes with another size. Drawing happens after the UI
// frame has been built, so one key can show one picture per frame.
void* PlatformWindow::UiPicture(int32_t key, const PixelView& picture) {
    Impl& d = *m_impl;
    if (!d.renderer || picture.Empty()) return nullptr;
    Impl::Picture& p = d.pictures[key];
    if (!p.texture || p.w != picture.width || p.h != picture.height) {
        if (p.texture) SDL_DestroyTexture(p.texture);
        p.texture = SDL_CreateTexture(d.renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        p.w = picture.width;
        p.h = picture.height;
        if (!p.texture) return nullptr;
    }
    d.pictureScratch.resize(static_cast<size_t>(p.w) * p.h);
    ConvertToXrgb8888(picture, FrameRect{0, 0, p.w, p.h}, d.pictureScratch.data(), p.w);
    // The scratch rows are packed without padding, so the pitch is the width times 4 bytes.
    SDL_UpdateTexture(p.texture, nullptr, d.pictureScratch.data(), p.w * 4);
    return p.texture;
}

// Empties SDL's queue into messages. When nobody has presented since the last pump it also keeps
// the window fresh: at once if a render is owed, otherwise at most every 33 ms, about 30 times a
// second, while the UI is active.
void PlatformWindow::PumpEvents() {
    if (!m_impl->window) return;
    SDL_Event e;
    PlayerInputScope input;
    while (SDL_PollEvent(&e)) {
        if (m_impl->imgui) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            // Set back to the full count by each event, so the UI goes on drawing for three frames
            // after the last one.
            m_impl->uiFramesOwed = kUiFramesAfterInput;
        }
        TranslateEvent(&e);
    }
    // Keep the menu alive while nobody presents; a presenter draws what changed anyway. What the
    // window system asks for is drawn at once.
    if (!m_presentedSincePump && m_impl->renderer &&
        (m_impl->renderOwed || (UiActive() && SDL_GetTicks() - m_impl->lastRender >= 33)))
        Render();
    // Cleared on each pump, so a presenter has to present between two pumps to keep the drawing to
    // itself.
    m_presentedSincePump = false;
}

// Turns one SDL event into the Windows messages the game expects. The modal loops call it as well,
// to pass on a close request.
void PlatformWindow::TranslateEvent(const void* event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    // While the pointer is over a menu or tool window ImGui claims the mouse, and the game is not
    // to see those clicks.
    bool uiMouse = m_impl->imgui && ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse;
    auto mouse = [&](int32_t wx, int32_t wy, intptr_t* l) {
        int32_t cx, cy;
        bool inside = WindowToClient(CurrentViewport(), m_clientW, m_clientH, wx, wy, &cx, &cy);
        *l = MakePointParam(cx, cy);
        // Over the menu or outside the picture the mouse is not the game's, unless captured.
        return Captured() || (inside && !uiMouse);
    };
    intptr_t l;
    switch (e.type) {
        case SDL_QUIT:
            PostQuitMessage(0);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    // The close box is just a request here: nothing is destroyed, and the program
                    // decides on receiving the message.
                    PostMessage(m_handle, WM_SYSCOMMAND, SC_CLOSE, 0);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // Marked instead of drawn at once; the end of PumpEvents or the next Present
                    // does the drawing, so a burst of resize events costs one render.
                    m_impl->renderOwed = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    Redraw();
                    PostMessage(m_handle, WM_PAINT, 0, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Gaining the focus tells the application first and the window second; losing
                    // it goes the other way round.
                    PostMessage(m_handle, WM_ACTIVATEAPP, 1, 0);
                    PostMessage(m_handle, WM_ACTIVATE, WA_ACTIVE, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    PostMessage(m_handle, WM_ACTIVATE, WA_INACTIVE, 0);
                    PostMessage(m_handle, WM_ACTIVATEAPP, 0, 0);
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouse(e.motion.x, e.motion.y, &l))
                PostMessage(m_handle, WM_MOUSEMOVE, MouseKeyFlags(), l);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            uint32_t msg;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT:
                    msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
                    break;
                case SDL_BUTTON_RIGHT:
                    msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
                    break;
                case SDL_BUTTON_MIDDLE:
                    msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
                    break;
                default:
                    return;
            }
            // A release always reaches a capturing window, wherever the pointer is.
            if (mouse(e.button.x, e.button.y, &l) || (!down && Captured()))
                PostMessage(m_handle, msg, MouseKeyFlags(), l);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int32_t mx, my;
            SDL_GetMouseState(&mx, &my);
            if (e.wheel.y == 0 || !mouse(mx, my, &l)) break;
            // With a flipped wheel SDL reports the opposite sign, so it is turned back and one
            // direction keeps one meaning.
            int32_t dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            // One notch towards the user gives -1 * 120 = -120, as 16 bits 0xFF88, which goes into
            // the high half of wParam; the key flags fill the low half.
            uint16_t delta = static_cast<uint16_t>(
                static_cast<int16_t>(std::clamp(dy * WHEEL_DELTA, -32768, 32767)));
            PostMessage(m_handle, WM_MOUSEWHEEL, (uintptr_t{delta} << 16) | MouseKeyFlags(), l);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint32_t vk = VirtualKey(e.key.keysym.sym);
            if (!vk) break;
            bool down = e.type == SDL_KEYDOWN;
            // The Alt key itself is tested too, because the modifier state may no longer contain
            // it when its own release arrives.
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
            // The lParam of a key message: repeat count 1, bit 29 for Alt, bit 30 when the key was
            // already down, bit 31 for a release. A first press gives 1, a repeat 0x40000001 and a
            // release 0xC0000001.
            intptr_t kl = 1;
            if (alt) kl |= intptr_t{1} << 29;
            if (!down || e.key.repeat) kl |= intptr_t{1} << 30;
            if (!down) kl |= intptr_t{1} << 31;
            uint32_t msg =
                alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
            PostMessage(m_handle, msg, vk, kl);
            break;
        }
        default:
            break;
    }
}

}  // namespace tessaroy
