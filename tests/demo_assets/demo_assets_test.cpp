// The demo asset generator: its pictures read back through the engine's own picture reader, its
// sounds decode to the length asked for, its movies play through the engine's movie decoder, and
// bad recipes stop it with the file and line named.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "demo_assets.h"
#include "gfx/dib.h"
#include "platform/clock.h"
#include "platform/movie_decoder.h"
#include "platform/pixel_view.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Exit code and both output streams of one run, so that a test can check the code and show err as
// its failure message.
struct RunResult {
    int code;
    std::string out, err;
};

// Runs the generator inside the test process with string streams in place of the console. The
// arguments start after the program name: an empty list stands for a command typed without any.
RunResult RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = demo_assets::RunDemoAssets(args, out, err);
    return {code, out.str(), err.str()};
}

// Writes the recipe into dir and makes its assets in dir/out.
RunResult Make(const TempDir& dir, const std::string& recipe) {
    // dir/out is not created here; that is left to the tool, and a failed run may end without it.
    // The name test.recipe matters, because the expected error messages begin with it.
    return RunTool({"-o", dir.File("out"), dir.Write("test.recipe", recipe)});
}

std::vector<uint8_t> Bytes(const std::string& path) {
    const std::string s = testsupport::ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The channels are ints, so a difference between two of them can be negative and be held against a
// tolerance without wrapping around.
struct Pixel {
    int b, g, r, a;
    bool operator==(const Pixel&) const = default;
};
// Lets a failed EXPECT_NEAR print the whole pixel, where the macro alone would show only the one
// channel that differs.
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "bgr(" << p.b << "," << p.g << "," << p.r << ") a=" << p.a;
}

// Colour is three bytes per pixel in the order blue, green, red, and alpha comes from a view of
// its own. x and y count from the top left and must lie inside the picture, since nothing checks
// them here.
Pixel At(CDIB& dib, int x, int y) {
    const uint8_t* p = dib.Row(y) + x * 3;
    return {p[0], p[1], p[2], dib.GetAlphaView().Row(y)[x]};
}

// One pixel to check after a recipe is drawn. In the first case "rect 10 5 20 10" covers x 10 to
// 29 and y 5 to 14, so (29,14) is its last pixel and (30,15) in the second case is the first
// outside. Its colour #ff8000 is expected as b 0, g 128, r 255.
struct PictureCase {
    const char* what;
    const char* recipe;  // draws t.bmp
    int width, height;
    bool alpha;
    int x, y;
    Pixel expected;
    // Allowed difference per channel, 0 meaning exact. Positions are measured at pixel centres: in
    // the 100-row gradient the top row lies at 0.5/100 of 255, about 1, and the bottom row at
    // 99.5/100, about 254. For the circle at 20.5 with radius 12, pixel 32 has its centre at 32.5,
    // exactly on the edge, which gives half alpha, 128.
    int tolerance;
};

// Each case checks one pixel as CDIB sees it: position (rows flipped, padded), colour order,
// alpha plane placement and the blending rules.
// clang-format off
const PictureCase kPictures[] = {
    {"hard rectangle on transparent, odd width with padded rows",
     "picture t.bmp 150 40 alpha\nrect 10 5 20 10 #ff8000 soft=0\n",
     150, 40, true, 29, 14, {0, 128, 255, 255}, 0},
    {"outside the rectangle stays transparent",
     "picture t.bmp 150 40 alpha\nrect 10 5 20 10 #ff8000 soft=0\n",
     150, 40, true, 30, 15, {0, 0, 0, 0}, 0},
    {"no alpha plane: the fill shows, the plane is zero",
     "picture t.bmp 3 2\nfill #102030\n",
     3, 2, false, 2, 1, {0x30, 0x20, 0x10, 0}, 0},
    {"half-transparent white over black blends",
     "picture t.bmp 4 4\nfill #000000\nrect 0 0 4 4 #ffffff80\n",
     4, 4, false, 1, 1, {128, 128, 128, 0}, 1},
    {"paint over transparency keeps its colour and takes its alpha",
     "picture t.bmp 4 4 alpha\nrect 0 0 4 4 #ff000080\n",
     4, 4, true, 3, 3, {0, 0, 255, 128}, 0},
    {"set replaces colour and alpha (cuts a hole)",
     "picture t.bmp 8 8 alpha\nfill #ffffff\nrect 2 2 4 4 #00000000 set soft=0\n",
     8, 8, true, 3, 3, {0, 0, 0, 0}, 0},
    {"soft circle: opaque centre",
     "picture t.bmp 40 40 alpha\ncircle 20 20 12 #ffffff soft=6\n",
     40, 40, true, 20, 20, {255, 255, 255, 255}, 0},
    {"soft circle: half alpha on its edge",
     "picture t.bmp 40 40 alpha\ncircle 20.5 20.5 12 #ffffff soft=6\n",
     40, 40, true, 32, 20, {255, 255, 255, 128}, 2},
    {"soft circle: nothing beyond the soft edge",
     "picture t.bmp 40 40 alpha\ncircle 20 20 12 #ffffff soft=6\n",
     40, 40, true, 36, 20, {0, 0, 0, 0}, 0},
    {"vertical gradient: top row",
     "picture t.bmp 10 100\nvgradient 0 0 10 100 #000000 #ffffff\n",
     10, 100, false, 5, 0, {1, 1, 1, 0}, 1},
    {"vertical gradient: bottom row",
     "picture t.bmp 10 100\nvgradient 0 0 10 100 #000000 #ffffff\n",
     10, 100, false, 5, 99, {254, 254, 254, 0}, 1},
    {"checker: second cell has the second colour",
     "picture t.bmp 16 8\nchecker 0 0 16 8 4 #ff0000 #0000ff\n",
     16, 8, false, 5, 1, {255, 0, 0, 0}, 0},
    {"repeat moves each copy by its offset",
     "picture t.bmp 30 10\nrepeat 3 10 0\nrect 0 0 2 2 #00ff00 soft=0\nend\n",
     30, 10, false, 21, 1, {0, 255, 0, 0}, 0},
    {"base copies an earlier picture",
     "picture a.bmp 6 6\nfill #204060\npicture t.bmp 6 6\nbase a.bmp\nrect 0 0 1 1 #ffffff soft=0\n",
     6, 6, false, 4, 4, {0x60, 0x40, 0x20, 0}, 0},
    {"image draws a part picture scaled: its left half lands in the box's left half",
     "picture a.bmp 40 20 part\nfill #ff0000\nrect 20 0 20 20 #0000ff soft=0\n"
     "picture t.bmp 20 10\nimage a.bmp 0 0 10 5\n",
     20, 10, false, 2, 2, {0, 0, 255, 0}, 0},
    {"image: the box's right half takes the source's right half",
     "picture a.bmp 40 20 part\nfill #ff0000\nrect 20 0 20 20 #0000ff soft=0\n"
     "picture t.bmp 20 10\nimage a.bmp 0 0 10 5\n",
     20, 10, false, 7, 2, {255, 0, 0, 0}, 0},
    {"image: outside the box nothing is drawn",
     "picture a.bmp 40 20 part\nfill #ff0000\npicture t.bmp 20 10\nimage a.bmp 0 0 10 5\n",
     20, 10, false, 12, 7, {0, 0, 0, 0}, 0},
    {"text: a full-width character is inked near its centre",
     "picture t.bmp 40 40 alpha\ntext 4 4 32 #ffffff 田\n",
     40, 40, true, 20, 20, {255, 255, 255, 255}, 0},
    {"text: nothing right of a centred word's end",
     "picture t.bmp 120 40 alpha\ntext 60 4 24 #ffffff 田 align=centre\n",
     120, 40, true, 80, 16, {0, 0, 0, 0}, 0},
};
// clang-format on

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.what;
}

// Holds no state: what a test needs comes from GetParam(), and each test makes its own temporary
// folder.
class PictureTest : public testing::TestWithParam<PictureCase> {};

// Takes the recipe through the whole chain: the tool writes out/t.bmp, CDIB reads the bytes back,
// and size, alpha flag and one pixel are compared. Writer and reader therefore have to agree on
// row order, padding and channel order.
TEST_P(PictureTest, EngineReadsWhatTheRecipeDrew) {
    const PictureCase& c = GetParam();
    TempDir dir;
    const RunResult r = Make(dir, c.recipe);
    // Stops the test here with the tool's own message, as there would be no picture to read.
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> file = Bytes(dir.File("out/t.bmp"));
    CDIB dib;
    ASSERT_EQ(dib.CreateFromMemory(file.data(), file.size()), CDIB::kOk);
    EXPECT_EQ(dib.Width(), c.width);
    EXPECT_EQ(dib.Height(), c.height);
    EXPECT_EQ(dib.HasAlpha(), c.alpha ? 1 : 0);
    const Pixel p = At(dib, c.x, c.y);
    EXPECT_NEAR(p.b, c.expected.b, c.tolerance) << p;
    EXPECT_NEAR(p.g, c.expected.g, c.tolerance) << p;
    EXPECT_NEAR(p.r, c.expected.r, c.tolerance) << p;
    EXPECT_NEAR(p.a, c.expected.a, c.tolerance) << p;
}

// Makes one test for each row of the table, so a failing recipe doesn't hide the ones after it.
INSTANTIATE_TEST_SUITE_P(Recipes, PictureTest, testing::ValuesIn(kPictures));

// The zero defaults double as the result for a file that can't be opened, which then fails the
// tests' expectations.
struct Decoded {
    int channels = 0;
    long rate = 0;
    int64_t total = 0;    // what the stream says
    int64_t decoded = 0;  // frames ov_read delivered
    int peak = 0;
};

// Decodes the file to its end and measures it, so that the length the stream claims can be
// compared with the frames it really delivers.
Decoded DecodeOgg(const std::string& path) {
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return d;
    const vorbis_info* info = ov_info(&vf, -1);
    // Channels and rate are copied now because info points into data owned by vf, which ov_clear
    // releases.
    d.channels = info->channels;
    d.rate = info->rate;
    d.total = ov_pcm_total(&vf, -1);
    char buffer[4096];
    int section = 0;
    int64_t bytes = 0;
    for (;;) {
        // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples. The return value
        // is a number of bytes, often less than the buffer holds.
        const long n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n == 0) break;
        // A negative result reports damaged or missing data, and reading goes on after it. The
        // lost frames are not counted, so a damaged stream shows up as a decoded length that is
        // too short.
        if (n < 0) continue;
        for (long i = 0; i + 1 < n; i += 2) {
            // Each byte is made unsigned before the two are joined. A plain char of 0x80 could
            // widen to a negative int, and its sign bits would overwrite the high byte.
            const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(buffer[i]) |
                                                   (static_cast<uint8_t>(buffer[i + 1]) << 8));
            // Widening to int first matters for -32768, whose absolute value does not fit in 16
            // bits.
            d.peak = std::max(d.peak, std::abs(int(s)));
        }
        bytes += n;
    }
    // A frame is one two-byte sample for each channel. In stereo that is 4 bytes, so 44100 bytes
    // make 11025 frames.
    d.decoded = bytes / (2 * d.channels);
    ov_clear(&vf);
    return d;
}

// Half a second at 22050 Hz is 11025 frames. The second sound names neither rate nor channels and
// so tests the defaults: a quarter of a second at 44100 Hz in mono is 11025 frames again.
TEST(SoundTest, OggDecodesToTheLengthAskedFor) {
    TempDir dir;
    const RunResult r = Make(dir,
                             "sound s.ogg 0.5 rate=22050 channels=2\n"
                             "tone 0 0.5 A4 amp=0.5\n"
                             "sound m.ogg 0.25\n"
                             "voice 0 0.25 220 vowel=ai\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const Decoded s = DecodeOgg(dir.File("out/s.ogg"));
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.total, 11025);
    EXPECT_EQ(s.decoded, 11025);
    // amp 0.5 of full scale, give or take the encoder's error
    EXPECT_GT(s.peak, 32767 * 0.4);
    EXPECT_LT(s.peak, 32767 * 0.6);
    const Decoded m = DecodeOgg(dir.File("out/m.ogg"));
    EXPECT_EQ(m.channels, 1);
    EXPECT_EQ(m.rate, 44100);
    EXPECT_EQ(m.decoded, 11025);
    // The voice only has to be audible; its exact level isn't fixed by the recipe.
    EXPECT_GT(m.peak, 1000);
}

// Takes the samples to start right after a 44-byte header, so it suits only files without extra
// chunks. The caller checks the file size before using it.
std::vector<int16_t> WavSamples(const std::vector<uint8_t>& wav) {
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        samples.push_back(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8)));
    return samples;
}

// The note starts at 0.9 s and lasts 0.2 s, which is 0.1 s more than the sound has. At 8000 Hz it
// fills samples 7200 to 7999, and the remaining 800 wrap to 0 to 799. Attack and release are 0 so
// that both parts keep their full level up to the cut.
TEST(SoundTest, WaveIsPlainPcmAndALoopWrapsItsTailToTheStart) {
    TempDir dir;
    const RunResult r =
        Make(dir, "sound l.wav 1 rate=8000 loop\ntone 0.9 0.2 440 attack=0 release=0\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<uint8_t> wav = Bytes(dir.File("out/l.wav"));
    // 8000 samples of two bytes and the header make 16044 bytes. This is an ASSERT because the
    // fixed offsets below would read outside a shorter file.
    ASSERT_EQ(wav.size(), 44u + 8000 * 2);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[20] | wav[21] << 8, 1);  // PCM
    // Bits per sample, which WavSamples relies on when it joins two bytes into one value.
    EXPECT_EQ(wav[34] | wav[35] << 8, 16);
    const std::vector<int16_t> s = WavSamples(wav);
    // Peak over samples from up to but not including to, so neighbouring ranges share no sample.
    auto loud = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int(s[i])));
        return peak;
    };
    EXPECT_GT(loud(0, 800), 5000);      // the wrapped tail
    EXPECT_EQ(loud(800, 7200), 0);      // silence between
    EXPECT_GT(loud(7200, 8000), 5000);  // the note's start

    // Without loop the same note running past the end is a mistake, not a silent cut.
    const RunResult cut = Make(dir, "sound l.wav 1 rate=8000\ntone 0.9 0.2 440\n");
    // The same recipe without "loop" must be refused, with the computed end, 0.9 + 0.2 = 1.1 s, in
    // the message.
    EXPECT_EQ(cut.code, 1);
    EXPECT_NE(cut.err.find("test.recipe:2: ends at 1.1 s, after the end of l.wav (1 s)"),
              std::string::npos)
        << cut.err;
}

// The colour at the middle of the movie's current picture, 0x00RRGGBB.
uint32_t MovieCentre(MovieDecoder& d) {
    // One 32-bit value per pixel with no padding between rows. The view below only points into
    // this vector, and its row length is the width times 4 bytes.
    std::vector<uint32_t> px(static_cast<size_t>(d.Width()) * d.Height());
    PixelView v{reinterpret_cast<uint8_t*>(px.data()), d.Width(), d.Height(), d.Width() * 4,
                kPixelFormat8888};
    // A successful read is masked to 24 bits, so this value can't be a real colour. Near() would
    // see it as white, which is far from each colour the test expects.
    if (!d.ConvertFrame(v)) return 0xFFFFFFFF;
    // For 64x48 this is row 24, column 32, so index 24 * 64 + 32 = 1568. The mask drops the top
    // byte, which holds no colour.
    return px[static_cast<size_t>(d.Height() / 2) * d.Width() + d.Width() / 2] & 0xFFFFFF;
}

// Compares red, green and blue one by one, each within the tolerance. Comparing the packed numbers
// would let a small change in red outweigh a large one in blue.
bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST(MovieTest, StillsFadeIntoEachOtherWithTheirSoundAndPartsAreNotWritten) {
    SetCurrentClock(nullptr);
    // Movie time follows this clock, so the test picks the moment to look at with Advance() and
    // the result doesn't depend on how fast the machine is.
    VirtualClock clock(1000);
    SetCurrentClock(&clock);
    TimerService::ResetGlobal();
    TempDir dir;
    // Both pictures and the sound are marked "part": they exist to be used by the movie and must
    // not appear in the output folder.
    const RunResult r = Make(dir,
                             "picture red.bmp 64 48 part\nfill #c02020\n"
                             "picture blue.bmp 64 48 part\nfill #2020c0\n"
                             "sound hum.ogg 2 channels=2 part\ntone 0 2 220 amp=0.5\n"
                             "movie m.mpg 2 64 48\nshow 0 red.bmp\nshow 1 blue.bmp fade=0.4\n"
                             "audio hum.ogg\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(dir.File("out/red.bmp")));
    EXPECT_FALSE(fs::exists(dir.File("out/hum.ogg")));

    MovieDecoder d;
    ASSERT_EQ(d.Open(dir.File("out/m.mpg")), MovieDecoder::kOk) << d.Error();
    EXPECT_EQ(d.Width(), 64);
    EXPECT_EQ(d.Height(), 48);
    EXPECT_TRUE(d.HasAudio());
    // Start() fixes the moment playback begins. After that each look at the movie takes two steps:
    // advance the clock, then Update() to bring the picture up to that time.
    d.Start();
    clock.Advance(40);  // the writer may start the pictures a little after the sound
    d.Update();
    EXPECT_TRUE(Near(MovieCentre(d), 0xC02020, 24)) << std::hex << MovieCentre(d);
    // The clock is now 40 + 1160 = 1200 ms past the start. The fade begins at 1 s and lasts 0.4 s,
    // so this is its middle, where red and blue are each (0xC0 + 0x20) / 2 = 0x70. The tolerance
    // is wider here because the colour is changing.
    clock.Advance(1160);  // halfway through the fade
    d.Update();
    const uint32_t mid = MovieCentre(d);
    EXPECT_TRUE(Near(mid, 0x702070, 40)) << std::hex << mid;
    // At 1700 ms the fade, which ends at 1400 ms, is over and only the blue still is left.
    clock.Advance(500);
    d.Update();
    EXPECT_TRUE(Near(MovieCentre(d), 0x2020C0, 24)) << std::hex << MovieCentre(d);
    // At most 100 steps of 40 ms, 4 s for the 2 s movie, so a decoder that never reaches the end
    // fails the test and doesn't hang it.
    for (int i = 0; i < 100 && !d.Ended(); ++i) {
        clock.Advance(40);
        d.Update();
    }
    EXPECT_TRUE(d.Ended());
    // Two seconds at 25 pictures per second are 50. The test calls Update() far fewer times than
    // that, so the count has to include the pictures passed over in the large clock steps.
    EXPECT_NEAR(static_cast<double>(d.FramesShown()), 50, 2);
    // The sound track lasts 2 s; asking for more than 1.5 s of it, 66150 frames, leaves room for
    // differences at its ends.
    EXPECT_GT(d.AudioFramesDecoded(), 44100u * 3 / 2);
    d.Close();
    TimerService::ResetGlobal();
    SetCurrentClock(nullptr);
}

// A recipe with one mistake and the start of the message it must give, beginning with the line
// number to be blamed.
struct BadRecipe {
    const char* recipe;
    const char* message;  // follows "test.recipe:"
};

// The line blamed isn't always the last one read: a repeat without end is reported where it opens,
// and a movie's missing sound at the movie line. Blank lines count too. Some limits work on the
// expanded recipe: repeats of 1000 and 101 make 101000 commands, above 100000, and a sound
// repeated 3 times at 0.5 s puts its third copy at 1 s, the very end of a 1 s sound.
const BadRecipe kBad[] = {
    {"rect 0 0 1 1 #ffffff\n", "1: \"rect\" before any picture or sound line"},
    {"picture a.bmp 10 10\nrect 0 0 5 #ffffff\n", "2: rect needs 5 values: X Y W H COLOUR (got 4)"},
    {"picture a.bmp 10 10\ncircle 1 1 1 #ggg000\n", "2: \"#ggg000\" is not a colour"},
    {"picture a.bmp 10 10\nrect 0 0 1 1 #ffffff sfot=2\n", "2: unknown option sfot= for rect"},
    {"picture a.bmp 10 10\nsquiggle 1 2\n", "2: unknown picture command \"squiggle\""},
    {"picture a.png 10 10\n", "1: a picture's name must end in .bmp: a.png"},
    {"picture ../a.bmp 10 10\n", "1: \"../a.bmp\" is not a plain file name"},
    {"picture a.bmp 0 10\n", "1: width 0 is out of range (1 to 4096)"},
    {"picture a.bmp 10 10\n\nrepeat 2 1 1\nrect 0 0 1 1 #ffffff\n", "3: repeat has no end"},
    {"picture a.bmp 10 10\nend\n", "2: end without repeat"},
    {"picture a.bmp 10 10\npicture A.BMP 10 10\n", "2: A.BMP is already made at line 1"},
    {"picture a.bmp 10 10\nbase b.bmp\n",
     "2: base b.bmp: no picture of that name is made before a.bmp"},
    {"picture a.bmp 10 10\nrepeat 1000 0 0\nrepeat 101 0 0\nfill #ffffff\nend\nend\n",
     "4: the repeats expand to more than 100000 commands for a.bmp"},
    {"picture a.bmp 2048 2048\nrepeat 100 0 0\nfill #ffffff\nend\n",
     "3: a.bmp asks for too much drawing"},
    {"sound a.ogg 1\ntone 0 1 H4\n", "2: \"H4\" is not a frequency"},
    {"sound a.ogg 1\ntone 0 0.5 440 wave=wobble\n",
     "2: wave=wobble must be sine, square, triangle or saw"},
    {"sound a.ogg 1\nvoice 0 0.5 220 vowel=ax\n",
     "2: vowel=ax may hold only the letters a, i, u, e and o"},
    {"sound a.ogg 1\nrepeat 3 0.5\nnoise 0 0.2\nend\n",
     "3: starts at 1 s, at or after the end of a.ogg"},
    {"sound a.mp3 1\n", "1: a sound's name must end in .ogg or .wav: a.mp3"},
    {"sound a.ogg 1 alpha\n", "1: unknown word \"alpha\" for sound"},
    {"picture a.bmp 10 10\ntext 0 0 12 #ffffff\n",
     "2: text needs at least 5 values: X Y SIZE COLOUR WORDS..."},
    {"picture a.bmp 10 10\ntext 0 0 12 #ffffff A align=middle\n",
     "2: align=middle must be left, centre or right"},
    {"picture a.bmp 10 10\nimage b.bmp 0 0 5 5\n",
     "2: image b.bmp: no picture of that name is made before a.bmp"},
    {"movie m.avi 1 64 48\n", "1: a movie's name must end in .mpg: m.avi"},
    {"movie m.mpg 1 65 48\n", "1: a movie's width and height must be even"},
    {"movie m.mpg 1 64 48 fps=29\n", "1: fps=29 must be 24, 25, 30, 50 or 60"},
    {"movie m.mpg 1 64 48\n", "1: m.mpg needs a show line starting at 0"},
    {"movie m.mpg 1 64 48\nshow 0 a.bmp\n",
     "2: show a.bmp: no picture of that name is made before m.mpg"},
    {"picture a.bmp 64 48\nmovie m.mpg 1 64 48\nshow 0.5 a.bmp\nshow 0.2 a.bmp\n",
     "4: shows must come in time order"},
    {"picture a.bmp 32 48\nmovie m.mpg 1 64 48\nshow 0 a.bmp\n",
     "3: show a.bmp is 32x48, not the size of m.mpg"},
    {"picture a.bmp 64 48\nmovie m.mpg 1 64 48\nshow 0 a.bmp\naudio s.ogg\n",
     "2: audio s.ogg: no sound of that name is made before m.mpg"},
    {"sound s.ogg 1 rate=22050\npicture a.bmp 64 48\nmovie m.mpg 1 64 48\nshow 0 a.bmp\n"
     "audio s.ogg\n",
     "3: m.mpg: its sound is at 22050 Hz"},
    {"picture a.bmp 64 48\nmovie m.mpg 1 64 48\nrect 0 0 1 1 #ffffff\n",
     "3: unknown movie command \"rect\" (show audio)"},
};

// Test listings and failures then show the expected message, where gtest would otherwise print the
// struct's raw bytes.
void PrintTo(const BadRecipe& c, std::ostream* os) {
    *os << c.message;
}

class BadRecipeTest : public testing::TestWithParam<BadRecipe> {};

// Besides the message this checks that a failed run leaves no output, even where a valid picture
// or sound comes before the mistake in the recipe.
TEST_P(BadRecipeTest, FailsNamingFileAndLineAndWritesNothing) {
    TempDir dir;
    const RunResult r = Make(dir, GetParam().recipe);
    EXPECT_EQ(r.code, demo_assets::kExitFailed);
    const std::string expected = dir.File("test.recipe") + ":" + GetParam().message;
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test:
    // the message must come first in err, and more text may follow it.
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    std::error_code ec;
    // The tool may have created the folder before it failed, so either no folder or an empty one
    // is accepted. The existence test comes first because is_empty throws for a path that doesn't
    // exist.
    EXPECT_TRUE(!fs::exists(dir.File("out")) || fs::is_empty(dir.File("out")))
        << "left files behind";
}

INSTANTIATE_TEST_SUITE_P(Recipes, BadRecipeTest, testing::ValuesIn(kBad));

// Mistakes in the command line and mistakes in a recipe have separate exit codes: no arguments, an
// unknown option and an -o without its folder are usage errors, while a recipe that can't be read
// counts as a failed run.
TEST(CommandLineTest, UsageErrorsAndUnreadableRecipes) {
    EXPECT_EQ(RunTool({}).code, demo_assets::kExitUsage);
    EXPECT_EQ(RunTool({"--frobnicate", "x.recipe"}).code, demo_assets::kExitUsage);
    EXPECT_EQ(RunTool({"x.recipe", "-o"}).code, demo_assets::kExitUsage);
    const RunResult help = RunTool({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: tessaroy-demo-assets"), std::string::npos);

    TempDir dir;
    // The file could not be opened, so the message names its path without a line number.
    const RunResult missing = RunTool({"-o", dir.File("out"), dir.File("nothing.recipe")});
    EXPECT_EQ(missing.code, demo_assets::kExitFailed);
    EXPECT_NE(missing.err.find(dir.File("nothing.recipe") + ": cannot read"), std::string::npos);

    // --check reads the recipes and writes nothing.
    const RunResult check =
        RunTool({"--check", "-o", dir.File("out"), dir.Write("ok.recipe", "picture a.bmp 2 2\n")});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_FALSE(fs::exists(dir.File("out/a.bmp")));
}

// The demo's own recipes make the pictures and sounds the engine loads by name, in the sizes its
// screens copy from.
TEST(DemoRecipesTest, MakeTheGamesAssets) {
    TempDir dir;
    const std::string recipes = std::string(TESSAROY_SOURCE_DIR) + "/demo/recipes/";
    // Each set of recipes writes to a folder of its own name in the shared temporary folder, which
    // is where the paths such as pict/title.bmp below come from.
    for (const char* archive : {"pict", "se", "bgm", "voice", "voice2", "movie"}) {
        const RunResult r = RunTool({"-o", dir.File(archive), recipes + archive});
        ASSERT_EQ(r.code, 0) << archive << ": " << r.err;
        EXPECT_EQ(r.err, "") << archive;  // no warnings (nothing too loud)
    }
    // Size and alpha flag only: what a picture shows is left open, so its drawing can change
    // without touching this test.
    struct Want {
        const char* file;
        int width, height;
        bool alpha;
    };
    const Want pictures[] = {
        {"pict/title.bmp", 800, 600, false},        {"pict/bg01.bmp", 800, 600, false},
        {"pict/bg02.bmp", 800, 600, false},         {"pict/ch01.bmp", 300, 500, true},
        {"pict/sys001.bmp", 800, 760, true},        {"pict/system.bmp", 128, 192, true},
        {"pict/namechip.bmp", 220, 150, true},      {"pict/title_parts.bmp", 570, 420, true},
        {"pict/WIN1.BMP", 780, 180, true},          {"pict/WIN3.BMP", 780, 580, true},
        {"pict/bg04.bmp", 1200, 600, false},        {"pict/tr_tiles.bmp", 800, 60, true},
        {"pict/sakura00.bmp", 288, 48, false},      {"pict/chaha02.bmp", 896, 48, false},
        {"pict/bgm_parts001.bmp", 1380, 405, true}, {"pict/ch05.bmp", 300, 500, true},
        {"pict/titlemenu001.bmp", 800, 600, false}, {"pict/cg_botan.bmp", 352, 52, false},
        {"pict/cg000.bmp", 252, 480, false},        {"pict/mem_no.bmp", 336, 480, false},
    };
    for (const Want& w : pictures) {
        // Read through CDIB, as in the picture tests, so a file the engine's reader would refuse
        // fails here.
        const std::vector<uint8_t> file = Bytes(dir.File(w.file));
        CDIB dib;
        ASSERT_EQ(dib.CreateFromMemory(file.data(), file.size()), CDIB::kOk) << w.file;
        EXPECT_EQ(dib.Width(), w.width) << w.file;
        EXPECT_EQ(dib.Height(), w.height) << w.file;
        EXPECT_EQ(dib.HasAlpha(), w.alpha ? 1 : 0) << w.file;
    }
    for (const char* sound : {"se/se001.ogg", "se/se002.ogg", "voice/v0001.ogg", "voice/v0002.ogg",
                              "voice2/v2_0001.ogg"}) {
        const Decoded d = DecodeOgg(dir.File(sound));
        EXPECT_GT(d.decoded, 0) << sound;
        // Guards against a recipe that yields a file of the right kind but nearly silent.
        EXPECT_GT(d.peak, 3000) << sound;
    }
    for (const char* music : {"bgm/bgm01.ogg", "bgm/bgm02.ogg", "bgm/bgm17.ogg", "bgm/bgm18.ogg"}) {
        const Decoded d = DecodeOgg(dir.File(music));
        // Counts decoded frames, not the length the stream states: 8 * 44100 = 352800, with no
        // frame more or less allowed.
        EXPECT_EQ(d.decoded, 8 * 44100) << music;  // exactly eight seconds, so the loop is even
        EXPECT_EQ(d.channels, 2) << music;
    }
    // The movies open as full-screen movies; the opening carries its sound.
    for (const char* movie : {"movie/tessaroy_op.mpg", "movie/hoshi.mpg"}) {
        MovieDecoder d;
        ASSERT_EQ(d.Open(dir.File(movie)), MovieDecoder::kOk) << movie << ": " << d.Error();
        EXPECT_EQ(d.Width(), 800) << movie;
        EXPECT_EQ(d.Height(), 600) << movie;
        // Checks both directions: the opening must have a sound track and the other movie must
        // have none.
        EXPECT_EQ(d.HasAudio(), std::string(movie) == "movie/tessaroy_op.mpg") << movie;
    }
    EXPECT_FALSE(fs::exists(dir.File("movie/op_sky.bmp")));  // made for the movies only
}

}  // namespace
