// The smallest game folder.
#include "support/tiny_game.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "archive/archive_writer.h"
#include "support/cp932_text.h"

using namespace tessaroy;

namespace testsupport {

namespace {
// Throws the writer's own message at the first failure, so a test stops there instead of playing
// an incomplete game.
void WriteArchive(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    CArchiveWriter w;
    std::string error;
    for (const auto& [name, bytes] : entries)
        if (!w.Add(name, bytes, &error)) throw std::runtime_error(error);
    if (!w.Write(path, {}, &error)) throw std::runtime_error(error);
}
}  // namespace

std::string MakeTinyGame(const TempDir& dir, const std::string& folder, bool withVoices,
                         const TinyGameContents& contents) {
    std::string root = dir.File(folder);
    // Written first because dir.Write creates the folder that the archives go into. It names the
    // voice archives even when withVoices is false and they are not made.
    dir.Write(folder + "/install.ini",
              "PICT_ARC=pict.arc\nSCRIPT_ARC=script.arc\nBGM_ARC=bgm.arc\nVOICE_ARC=voice.arc\n"
              "VOICE2_ARC=voice2.arc\nSE_ARC=se.arc\nINSTALL_TYPE=1\n");
    // Every table the start-up reads, so that it shows no message.
    std::vector<std::pair<std::string, std::string>> scripts = {
        {"num.csv", "name,initial,min,max\r\nflag,0,0,1\r\n" + GameText(contents.variables)},
        {"iconlist.csv", "\r\n"},
        {"name.csv", "255,255,255,Mina\r\n"},
        {"name_plate.csv", "\r\n"},
        {"bgm.csv", "\r\n"},
        {"scene.csv", "\r\n"},
        {"cg.csv", "\r\n"},
        {"c_base.csv", "\r\n"},
        {"c_parts.csv", "\r\n"}};
    // Appended, not merged: a script named like one of the tables above reaches the writer as a
    // second entry of that name.
    for (const auto& [name, text] : contents.scripts) scripts.emplace_back(name, GameText(text));
    WriteArchive(root + "/script.arc", scripts);
    // The one-byte entry is no real picture; it keeps the archive from being empty when the test
    // brings none.
    std::vector<std::pair<std::string, std::string>> pictures = {{"none.bmp", "x"}};
    // These are file bytes already, so they skip the GameText conversion that the scripts need.
    for (const auto& p : contents.pictures) pictures.push_back(p);
    WriteArchive(root + "/pict.arc", pictures);
    std::vector<std::pair<std::string, std::string>> music = {{"none.ogg", "x"}};
    for (const auto& m : contents.music) music.push_back(m);
    WriteArchive(root + "/bgm.arc", music);
    // TinyGameContents has no sound effects, so this archive holds the placeholder alone.
    WriteArchive(root + "/se.arc", {{"none.ogg", "x"}});
    // When withVoices is false, contents.voices is ignored without an error.
    if (withVoices) {
        std::vector<std::pair<std::string, std::string>> voices = {{"none.ogg", "x"}};
        for (const auto& v : contents.voices) voices.push_back(v);
        WriteArchive(root + "/voice.arc", voices);
        WriteArchive(root + "/voice2.arc", {{"none.ogg", "x"}});
    }
    return root + "/install.ini";
}

}  // namespace testsupport
