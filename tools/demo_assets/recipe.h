// The demo asset recipes: small text files that describe pictures (drawn from simple shapes)
// and sounds (synthesised from tones, noise and vowel-like voices). This file holds the parsed
// form and the parser; picture.h and sound.h turn a parsed asset into file bytes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo_assets {

// A recipe mistake or a failure to make an asset; the text already names the file and line.
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Straight (not premultiplied) colour, each part 0..1.
struct Colour {
    float r = 0, g = 0, b = 0, a = 1;
};

struct Paint {
    enum Kind { kSolid, kGradient, kChecker };
    Kind kind = kSolid;
    Colour from, to;          // to: the gradient's far end, the checker's second colour
    bool horizontal = false;  // gradient direction (default top to bottom)
    double cell = 8;          // checker cell size in pixels
};

struct Shape {
    enum Kind { kWhole, kRect, kEllipse, kTriangle, kBorder };
    Kind kind = kWhole;
    double x = 0, y = 0, w = 0, h = 0;  // rectangle and border box; ellipse: centre and radii
    double radius = 0;                  // rounded corners
    double thickness = 0;               // border
    double px[3] = {0, 0, 0}, py[3] = {0, 0, 0};  // triangle corners
};

struct DrawOp {
    enum Kind { kPaint, kNoise, kRepeat, kBase, kText, kImage };
    Kind kind = kPaint;
    int line = 0;
    std::string base;  // kBase: the picture whose pixels replace the whole canvas; kImage: the
                       // picture drawn scaled into the shape's box
    // kText: the words (UTF-8), drawn with the IPA font from (x, y), the top of a line SIZE high
    std::string text;
    double size = 0;
    enum Align { kLeft, kCentre, kRight };
    Align align = kLeft;
    bool mincho = false;  // the serif face instead of the gothic
    bool outlined = false, shadowed = false;
    Colour outline, shadow;
    Shape shape;
    Paint paint;
    double soft = 1;    // edge width in pixels; 0 gives hard edges
    bool set = false;   // replace colour and alpha instead of laying the paint over them
    double amount = 0;  // noise strength, 0..255
    uint32_t seed = 1;
    int count = 0;  // repeat
    double dx = 0, dy = 0;
    std::vector<DrawOp> body;
};

struct SoundOp {
    enum Kind { kTone, kNoise, kVoice, kRepeat };
    enum Wave { kSine, kSquare, kTriangle, kSaw };
    Kind kind = kTone;
    int line = 0;
    double start = 0, length = 0;  // seconds
    std::vector<double> freqs;     // tone: one or more (a chord); voice: the pitch
    double glideTo = 0;            // 0: no glide; else the frequency reached at the end
    Wave wave = kSine;
    double duty = 0.5;
    double amp = 0.3;
    double attack = 0.005, release = 0.02, decay = 0;
    double vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
    double pan = 0;
    double lowpass = 0, highpass = 0;  // noise filters in Hz, 0 off
    std::string vowels = "a";
    double formant = 1;  // voice: scales the vowel formants (higher for a lighter voice)
    uint32_t seed = 1;
    int count = 0;  // repeat
    double dt = 0;
    std::vector<SoundOp> body;
};

// One still of a movie: from `start` seconds on the picture is shown, faded in from what was
// shown before over `fade` seconds.
struct MovieShot {
    int line = 0;
    double start = 0, fade = 0;
    std::string picture;
};

struct Asset {
    enum Kind { kPicture, kSound, kMovie };
    Kind kind = kPicture;
    std::string file;  // the recipe it came from, for messages
    int line = 0;
    std::string name;   // output file name
    bool part = false;  // made only for other assets of the run, not written
    // pictures
    int width = 0, height = 0;
    bool alpha = false;
    std::vector<DrawOp> draw;
    // sounds
    double seconds = 0;
    int rate = 44100;
    int channels = 1;
    bool loop = false;
    double quality = 0.4;
    double gain = 1;
    std::vector<SoundOp> sound;
    // movies (width, height and seconds as above)
    int fps = 25;
    int kbps = 900;
    std::vector<MovieShot> shots;
    std::string audio;  // a sound made earlier in the run, or empty

    std::string Where(int atLine) const { return file + ":" + std::to_string(atLine); }
};

// Limits that keep a mistaken recipe from exhausting memory or running for hours.
constexpr int kMaxPictureSide = 4096;
constexpr double kMaxSeconds = 120;
constexpr int kMaxRepeatDepth = 8;
constexpr int64_t kMaxExpandedOps = 100000;
constexpr double kMaxMovieSeconds = 60;
constexpr int kMaxMovieSide = 1024;

// Parses one recipe file's text. Throws RecipeError "FILE:LINE: message" on the first mistake.
std::vector<Asset> ParseRecipe(const std::string& fileName, const std::string& text);

}  // namespace demo_assets
