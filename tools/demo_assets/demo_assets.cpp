// Reads every recipe first (so that one mistake stops the run before anything is written), then
// draws or synthesises each asset and writes it beside the others, each file through a temporary
// name so that an interrupted run never leaves half a picture for the archive to pack.
#include "demo_assets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "movie.h"
#include "picture.h"
#include "recipe.h"
#include "sound.h"

namespace fs = std::filesystem;

namespace demo_assets {
namespace {

// Turns recipe files into pictures, sounds and movies through the command line handled by
// RunDemoAssets. All recipes are parsed into one list first, and duplicate names and movie
// references are checked on that list, so such mistakes show before the output folder is touched.
// Then the assets are made in list order, with finished canvases and sounds kept in memory for
// later assets that refer to them. The order of files and of assets within them therefore matters:
// a reference can only reach backwards.
const char kUsage[] =
    "usage: tessaroy-demo-assets [-o DIR] [--check] RECIPE|FOLDER...\n"
    "\n"
    "Draws the pictures (24-bit BMP, optionally with an alpha plane), synthesises the sounds\n"
    "(Ogg Vorbis or RIFF WAVE) and encodes the movies (MPEG-1) that the recipes describe, and\n"
    "writes them into DIR (default: the current folder). A FOLDER stands for every *.recipe file "
    "in it. The recipe format is\n"
    "described in docs/demo-assets.md.\n"
    "  -o DIR     where to write the assets (created when missing)\n"
    "  --check    read the recipes and report mistakes, write nothing\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 success, 1 a failure (the message names the recipe file and line), 2 a usage\n"
    "error.\n";

// Returns the exit status so that the option loop can report a problem and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
    err << "tessaroy-demo-assets: " << problem << "\n"
        << "usage: tessaroy-demo-assets [-o DIR] [--check] RECIPE|FOLDER...\n"
        << "(tessaroy-demo-assets --help tells more)\n";
    return kExitUsage;
}

bool ReadText(const fs::path& path, std::string* text, std::string* error) {
    // Binary, so the text reaches the parser with its line ends unchanged on every platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    // Tests the file stream and not s: inserting an empty buffer sets the fail bit on s, so an
    // empty file would otherwise count as an error. It is read as empty text.
    if (in.bad()) {
        *error = "read error";
        return false;
    }
    *text = s.str();
    return true;
}

bool WriteAtomically(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
    // The suffix is added to the full name, as in "a.bmp.part", so the temporary file lies in the
    // target's folder and the rename need not cross to another volume.
    fs::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            *error = std::strerror(errno);
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, because the last buffered bytes are written only now and a full
        // disk may show only here.
        out.close();
        if (!out) {
            *error = "write error";
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        *error = ec.message();
        // The message has been copied by now, as this call overwrites ec.
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// Changes only A to Z, whatever the locale, so bytes outside ASCII stay as they are. Every map of
// asset names here uses it for its keys.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// A movie's stills and sound must be made earlier in the run, the stills at the movie's size and
// the sound at a rate MPEG-1 sound carries: checked before anything is written.
void CheckMovieReferences(const std::vector<Asset>& assets) {
    // Filled while the list is walked, so it holds only assets made before the current one. The
    // pointers stay good because the list does not change meanwhile.
    std::map<std::string, const Asset*> made;
    for (const Asset& a : assets) {
        if (a.kind == Asset::kMovie) {
            for (const MovieShot& shot : a.shots) {
                auto it = made.find(Lower(shot.picture));
                if (it == made.end() || it->second->kind != Asset::kPicture)
                    throw RecipeError(a.Where(shot.line) + ": show " + shot.picture +
                                      ": no picture of that name is made before " + a.name);
                const Asset& p = *it->second;
                if (p.width != a.width || p.height != a.height)
                    throw RecipeError(a.Where(shot.line) + ": show " + shot.picture + " is " +
                                      std::to_string(p.width) + "x" + std::to_string(p.height) +
                                      ", not the size of " + a.name);
            }
            if (!a.audio.empty()) {
                auto it = made.find(Lower(a.audio));
                if (it == made.end() || it->second->kind != Asset::kSound)
                    throw RecipeError(a.Where(a.line) + ": audio " + a.audio +
                                      ": no sound of that name is made before " + a.name);
                const int rate = it->second->rate;
                // A sound at 22050 Hz, for example, is refused as a movie's audio, though it may
                // be made as a sound of its own.
                if (rate != 32000 && rate != 44100 && rate != 48000)
                    throw RecipeError(a.Where(a.line) + ": " + a.name + ": its sound is at " +
                                      std::to_string(rate) +
                                      " Hz; MPEG-1 sound takes 32000, 44100 or 48000");
            }
        }
        // Added after its own checks, so a movie cannot find itself. Names are already known to be
        // unique, so no entry is dropped here.
        made.emplace(Lower(a.name), &a);
    }
}

}  // namespace

// Gives the process's exit status and prints only to the two streams. --help and --version act as
// soon as they are met, whatever follows them.
int RunDemoAssets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string outDir = ".";
    bool check = false;
    std::vector<std::string> inputs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return kExitOk;
        } else if (a == "--version") {
            out << "tessaroy-demo-assets 0.1\n";
            return kExitOk;
        } else if (a == "-o" || a == "--output") {
            if (i + 1 >= args.size()) return Usage(err, a + " needs a folder");
            // Takes the next argument as the folder even if it starts with a dash, and steps over
            // it. The last -o given wins.
            outDir = args[++i];
        } else if (a == "--check") {
            // A single "-" is too short to be taken for an option below and counts as an input.
            check = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage(err, "unknown option " + a);
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.empty()) return Usage(err, "no recipe given");

    std::vector<fs::path> files;
    for (const std::string& input : inputs) {
        std::error_code ec;
        // A path that does not exist is not a folder either, so it goes on as a file and is
        // reported by ReadText.
        if (fs::is_directory(input, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(input, ec))
                if (entry.path().extension() == ".recipe" && entry.is_regular_file())
                    found.push_back(entry.path());
            if (ec) {
                err << "tessaroy-demo-assets: " << input << ": " << ec.message() << "\n";
                return kExitFailed;
            }
            // The order in which a folder is listed is not specified. Sorting makes it repeatable,
            // which matters because later recipes may use what earlier ones make. Inputs
            // themselves keep their order on the command line.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(input);
        }
    }

    std::vector<Asset> assets;
    std::map<std::string, std::string> madeAt;  // lower-case name -> "file:line"
    try {
        for (const fs::path& file : files) {
            std::string text, error;
            if (!ReadText(file, &text, &error)) {
                err << "tessaroy-demo-assets: " << file.string() << ": cannot read: " << error
                    << "\n";
                return kExitFailed;
            }
            for (Asset& a : ParseRecipe(file.string(), text)) {
                // The archive looks names up ignoring ASCII case, so two such names would clash.
                auto [it, fresh] = madeAt.emplace(Lower(a.name), a.Where(a.line));
                // When the name is taken, emplace leaves the old entry alone, so it->second still
                // tells where the first one was made.
                if (!fresh)
                    throw RecipeError(a.Where(a.line) + ": " + a.name + " is already made at " +
                                      it->second);
                assets.push_back(std::move(a));
            }
        }
        CheckMovieReferences(assets);
    } catch (const RecipeError& e) {
        err << e.what() << "\n";
        return kExitFailed;
    }
    // Leaves before the folder is created. Mistakes that show only while drawing or encoding are
    // not found this way.
    if (check) return kExitOk;

    std::error_code ec;
    // A folder that exists already is no error.
    fs::create_directories(outDir, ec);
    if (ec) {
        err << "tessaroy-demo-assets: cannot make the folder " << outDir << ": " << ec.message()
            << "\n";
        return kExitFailed;
    }
    std::map<std::string, Canvas> canvases;  // lower-case name: for later pictures' `base`
    const CanvasLookup lookup = [&canvases](const std::string& name) -> const Canvas* {
        auto it = canvases.find(Lower(name));
        return it == canvases.end() ? nullptr : &it->second;
    };
    std::map<std::string, Pcm> sounds;  // lower-case name: for later movies' `audio`
    for (const Asset& a : assets) {
        std::vector<uint8_t> bytes;
        try {
            if (a.kind == Asset::kPicture) {
                Canvas canvas = DrawPicture(a, lookup);
                // A part is drawn and kept for others to use but never encoded or written.
                if (!a.part) bytes = EncodeBmp(canvas, a.alpha);
                // Stored after encoding, since the canvas is moved away here.
                canvases.emplace(Lower(a.name), std::move(canvas));
            } else if (a.kind == Asset::kMovie) {
                const Pcm* audio = nullptr;
                if (!a.audio.empty()) {
                    auto it = sounds.find(Lower(a.audio));
                    if (it == sounds.end())
                        throw RecipeError(a.Where(a.line) + ": audio " + a.audio +
                                          ": no sound of that name is made before " + a.name);
                    audio = &it->second;
                }
                bytes = EncodeMovie(a, lookup, audio);
            } else {
                const Pcm pcm = SynthesiseSound(a);
                // Only a warning: the limited sound is still used and the exit status stays 0.
                if (pcm.clipped > 0)
                    err << a.Where(a.line) << ": warning: " << a.name
                        << " is too loud: " << pcm.clipped
                        << " samples were limited (lower amp= or gain=)\n";
                if (!a.part)
                    bytes = Lower(fs::path(a.name).extension().string()) == ".wav"
                                ? EncodeWav(pcm)
                                : EncodeOgg(a, pcm);
                sounds.emplace(Lower(a.name), pcm);
            }
        } catch (const RecipeError& e) {
            err << e.what() << "\n";
            return kExitFailed;
        }
        if (a.part) continue;
        const fs::path target = fs::path(outDir) / a.name;
        std::string error;
        // The first failure ends the run; assets written before it stay in the folder.
        if (!WriteAtomically(target, bytes, &error)) {
            err << "tessaroy-demo-assets: " << target.string() << ": cannot write (" << error
                << "), made by " << a.Where(a.line) << "\n";
            return kExitFailed;
        }
    }
    return kExitOk;
}

}  // namespace demo_assets
