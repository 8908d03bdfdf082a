// The small tables read from the script archive at start-up besides the variables: inline
// icons ("iconlist.csv"), name plates ("name_plate.csv"), the music list ("bgm.csv"), the scene
// list ("scene.csv") and the picture list ("cg.csv") of the galleries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaroy {

class VariableStore;

struct IconEntry {
    char name[32];
    char file[32];
};

struct NamePlateEntry {
    char name[32];
    int32_t x;
    int32_t y;
};

struct SceneEntry {
    char script[32];
    std::string flag;  // the whole variable name, however long
};

struct PictureRow {
    std::vector<std::pair<int32_t, std::string>> pairs;  // names cut to 31 bytes
};

class DataTables {
public:
    static constexpr int32_t kMaxIcons = 254;
    static constexpr int32_t kMaxRows = 100;
    static constexpr int32_t kMaxPairs = 20;

    void LoadIcons(std::span<const uint8_t> csv, std::string_view fileName = "iconlist.csv");
    void LoadNamePlates(std::span<const uint8_t> csv, std::string_view fileName = "name_plate.csv");
    void LoadMusic(std::span<const uint8_t> csv, std::string_view fileName = "bgm.csv");
    // Flags that name no variable unlock their scene; they are reported here.
    void LoadScenes(std::span<const uint8_t> csv, const VariableStore& vars,
                    std::string_view fileName = "scene.csv");
    void LoadPictures(std::span<const uint8_t> csv, std::string_view fileName = "cg.csv");

    // First entry with exactly this name, or -1; the search ends at an entry without a name.
    int32_t FindIcon(std::string_view name) const;
    std::optional<std::string> IconFile(int32_t index) const;
    // Source x and y of the speaker's plate.
    std::optional<std::pair<int32_t, int32_t>> FindNamePlate(std::string_view speaker) const;
    std::optional<std::string> MusicFile(int32_t index) const;
    // Nothing for an index outside the list or a row without a flag; "noflg" while the flag
    // variable is 0; otherwise the scene's script.
    std::optional<std::string> SceneScript(int32_t index, const VariableStore& vars) const;
    // Nothing for an index outside the list; "noflg" unless one of the row's pictures has
    // been seen; otherwise the row's first picture.
    std::optional<std::string> PictureRowSeen(
        int32_t index, const std::function<bool(const std::string&)>& seen) const;

    int32_t IconCount() const { return static_cast<int32_t>(m_icons.size()); }
    int32_t NamePlateCount() const { return static_cast<int32_t>(m_plates.size()); }
    int32_t MusicCount() const { return static_cast<int32_t>(m_music.size()); }
    int32_t SceneCount() const { return static_cast<int32_t>(m_scenes.size()); }
    int32_t PictureRowCount() const { return static_cast<int32_t>(m_pictures.size()); }
    const PictureRow* Pictures(int32_t index) const;
    const SceneEntry* Scene(int32_t index) const;

private:
    std::vector<IconEntry> m_icons;
    std::vector<NamePlateEntry> m_plates;
    std::vector<std::string> m_music;
    std::vector<SceneEntry> m_scenes;
    std::vector<PictureRow> m_pictures;
};

}  // namespace tessaroy
