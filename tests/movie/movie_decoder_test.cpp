// The movie decoder on movies made by the fixture maker: which picture is current at each
// moment of the virtual clock, the first picture's colours in every surface format, the sound
// reaching the mixer at 44.1 kHz, rewinding, and files that are missing, cut short or not
// movies at all.
#include "platform/movie_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "gfx/surface_fixture.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "support/movie_fixture.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

using fixtures::MovieSpec;

// These tests play small generated movies against a virtual clock, so time moves only when a test
// advances it and each result can be worked out exactly. The usual path is to write a movie, open
// it, call Start, and then alternate between advancing the clock and calling Update, which makes
// the due picture current. Pictures are checked by converting the current frame into plain memory
// and reading the index coded in it or comparing bytes with a reference. Sound is checked by
// rendering the mixer in 10 ms blocks in step with the clock. After SeekToStart, Start has to be
// called again before playback goes on.
class MovieDecoderTest : public ::testing::Test {
protected:
    // The clock is reached through a global pointer, so it is installed before the timers are
    // reset and before any decoder exists.
    void SetUp() override {
        SetCurrentClock(&m_clock);
        TimerService::ResetGlobal();
    }
    // This runs before the fixture's members are destroyed, so the global pointer never refers to
    // a dead clock.
    void TearDown() override {
        SetCurrentClock(nullptr);
        TimerService::ResetGlobal();
    }
    // A failed write is reported but a path is still returned, so the test goes on and fails again
    // at Open. Tests that make several movies pass their own names so that the files stay apart.
    std::string Make(const MovieSpec& spec, const std::string& name = "m.mpg") {
        std::string path = m_dir.File(name), why;
        EXPECT_TRUE(fixtures::WriteMovie(path, spec, &why)) << why;
        return path;
    }
    // The picture index the current frame shows, read from its grey quarter.
    static int ShownIndex(MovieDecoder& d, const MovieSpec& spec) {
        std::vector<uint32_t> px(static_cast<size_t>(spec.width) * spec.height);
        PixelView v{reinterpret_cast<uint8_t*>(px.data()), spec.width, spec.height, spec.width * 4,
                    kPixelFormat8888};
        if (!d.ConvertFrame(v)) return -1;
        // The sample is the middle of the lower right quarter, (48, 36) in a 64 by 48 movie, well
        // away from edges that compression blurs. The quarter is grey, so the green channel alone
        // gives the index.
        uint32_t c = px[static_cast<size_t>(spec.height * 3 / 4) * spec.width + spec.width * 3 / 4];
        return fixtures::FrameFromGrey(static_cast<int>((c >> 8) & 0xFF));
    }

    // The current picture converted into rows of exactly width * bpp bytes, as a surface of the
    // movie's size holds them, compared with the decoder's own reference picture.
    static void ExpectPicture(MovieDecoder& d, int32_t format,
                              const std::vector<uint8_t>& reference, const std::string& what) {
        const int w = d.Width(), h = d.Height(), bpp = BytesPerPixel(format);
        // The buffer has no room between rows, so a converter that writes past the end of a row
        // spoils the next one. The fill value exposes bytes that were never written.
        std::vector<uint8_t> got(static_cast<size_t>(w) * bpp * h, 0xA5);
        ASSERT_TRUE(d.ConvertFrame(PixelView{got.data(), w, h, w * bpp, format})) << what;
        ASSERT_EQ(got.size(), reference.size()) << what;
        if (got == reference) return;
        // The byte offset is turned back into a position. At width 64 and 3 bytes per pixel, byte
        // 200 is in pixel 66, which is x 2, y 1.
        const size_t i = static_cast<size_t>(
            std::mismatch(got.begin(), got.end(), reference.begin()).first - got.begin());
        FAIL() << what << ": format " << format << ", first difference at x " << i / bpp % w
               << ", y " << i / bpp / w << ": " << int(got[i]) << " for " << int(reference[i]);
    }

    VirtualClock m_clock{1000};
    testsupport::TempDir m_dir;
};

TEST_F(MovieDecoderTest, EachPictureIsCurrentForItsFrameTimeAndTheMovieEndsAfterTheLast) {
    MovieSpec spec;
    spec.frames = 10;
    spec.fps = 25;  // 40 ms per picture
    spec.audio = false;
    MovieDecoder d;
    ASSERT_EQ(d.Open(Make(spec)), MovieDecoder::kOk) << d.Error();
    EXPECT_EQ(d.Width(), 64);
    EXPECT_EQ(d.Height(), 48);
    d.Start();
    std::vector<int> seen;
    // Each picture is looked at four times. At 70 ms the index is 70 / 40 = 1 and its start time
    // is 40 ms.
    for (uint32_t t = 0; t < 400; t += 10) {
        d.Update();
        ASSERT_FALSE(d.Ended()) << "at " << t;
        ASSERT_EQ(ShownIndex(d, spec), static_cast<int>(t / 40)) << "at " << t;
        EXPECT_EQ(d.CurrentFrameMs(), (t / 40) * 40);
        m_clock.Advance(10);
    }
    // The clock now stands at 400 ms, the end of the tenth picture. The last picture keeps its
    // full 40 ms, and the movie ends only at this update.
    d.Update();
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.FramesShown(), 10u);
}

TEST_F(MovieDecoderTest, LatePicturesArePassedOverAndOnlyTheDueOneIsShown) {
    MovieSpec spec;
    spec.audio = false;
    MovieDecoder d;
    ASSERT_EQ(d.Open(Make(spec)), MovieDecoder::kOk);
    d.Start();
    m_clock.Advance(170);  // pictures 0..4 are due, 4 is the one to show
    EXPECT_TRUE(d.Update());
    EXPECT_EQ(ShownIndex(d, spec), 4);
    // Pictures that were passed over are counted as well, so one update brings the count to 5.
    EXPECT_EQ(d.FramesShown(), 5u);
    EXPECT_FALSE(d.Update()) << "nothing new at the same time";
}

TEST_F(MovieDecoderTest, FirstPictureColoursInEverySurfaceFormatAndSize) {
    MovieSpec spec;
    spec.audio = false;
    MovieDecoder d;
    ASSERT_EQ(d.Open(Make(spec)), MovieDecoder::kOk);
    d.Start();
    d.Update();
    struct Size {
        int w, h;
    };
    for (int32_t format : kAllFormats) {
        // The second size is twice the movie's in both directions, so the conversion also has to
        // scale.
        for (Size size : {Size{64, 48}, Size{128, 96}}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << " " << size.w);
            const int bpp = BytesPerPixel(format);
            // Padding at the end of each row must stay untouched.
            const int pitch = size.w * bpp + 8;
            std::vector<uint8_t> memory(static_cast<size_t>(pitch) * size.h, 0xA5);
            PixelView v{memory.data(), size.w, size.h, pitch, format};
            ASSERT_TRUE(d.ConvertFrame(v));
            struct Probe {
                int x, y;
                fixtures::Rgb want;
            };
            // Each probe sits in the middle of a quarter, while the wanted colour comes from that
            // quarter's corner in the source picture. The middle stays clear of the borders, where
            // compression and scaling mix colours.
            const Probe probes[] = {
                {size.w / 4, size.h / 4, fixtures::MoviePixel(spec, 0, 0, 0)},
                {size.w * 3 / 4, size.h / 4, fixtures::MoviePixel(spec, 0, 63, 0)},
                {size.w / 4, size.h * 3 / 4, fixtures::MoviePixel(spec, 0, 0, 47)},
                {size.w * 3 / 4, size.h * 3 / 4, fixtures::MoviePixel(spec, 0, 63, 47)},
            };
            for (const Probe& p : probes) {
                const uint32_t got = PixelAt(v, p.x, p.y);
                const uint32_t want = ShownColour(format, p.want.r, p.want.g, p.want.b);
                for (int shift : {16, 8, 0}) {
                    const int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
                    // The tolerance is needed because video compression and the colour conversion
                    // change values slightly.
                    EXPECT_NEAR(g, w, 14) << "channel " << shift << " at " << p.x << "," << p.y;
                }
            }
            if (format == kPixelFormat8888) {
                EXPECT_EQ(memory[3], 0) << "the padding byte of 0x00RRGGBB";
            }
            for (int y = 0; y < size.h; ++y)
                for (int i = size.w * bpp; i < pitch; ++i)
                    ASSERT_EQ(memory[static_cast<size_t>(y) * pitch + i], 0xA5);
        }
    }
    // Sixteen bytes hold 2 by 2 pixels of four bytes, so the size is plausible and only the format
    // number can be the cause of the refusal.
    std::vector<uint8_t> small(16);
    EXPECT_FALSE(d.ConvertFrame(PixelView{small.data(), 2, 2, 8, 1234})) << "unknown format";
}

TEST_F(MovieDecoderTest, SoundIsResampledTo44100AndReachesTheMixer) {
    if (!fixtures::HaveMovieAudioEncoder()) GTEST_SKIP() << "no MP2 encoder";
    MovieSpec spec;
    spec.frames = 25;  // one second
    spec.audioRate = 32000;
    spec.audioChannels = 1;
    // The mixer is declared before the decoder that receives its address, so it is destroyed after
    // the decoder.
    AudioMixer mixer;
    MovieDecoder d;
    d.SetMixer(&mixer);
    ASSERT_EQ(d.Open(Make(spec)), MovieDecoder::kOk) << d.Error();
    ASSERT_TRUE(d.HasAudio());
    d.Start();
    EXPECT_EQ(mixer.PlayingCount(), 1u);
    // At 44.1 kHz, 10 ms is 441 frames of two samples each, which matches one clock step.
    std::vector<int16_t> out(2 * 441);
    int peak = 0, peakAfterLoss = 0;
    // The limit of 150 steps is 1.5 seconds, so a movie of one second that never ends fails the
    // test instead of hanging it.
    for (int step = 0; step < 150 && !d.Ended(); ++step) {
        m_clock.Advance(10);
        mixer.Render(out.data(), 441);  // the device keeps pace with the clock
        // The device loses every buffer a while in; the sound must come back.
        if (step == 30) mixer.LoseAllBuffers();
        d.Update();
        for (int16_t s : out) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
            // The window opens 100 ms after the loss at step 30, which gives the decoder time to
            // fill its buffer again, and closes before the end of the movie at about step 100.
            if (step > 40 && step < 90)
                peakAfterLoss = std::max(peakAfterLoss, std::abs(static_cast<int>(s)));
        }
    }
    EXPECT_TRUE(d.Ended());
    EXPECT_GT(peak, 4000) << "the tone is heard";
    EXPECT_LT(peak, 12000);
    EXPECT_GT(peakAfterLoss, 4000) << "and heard again after the loss";
    // One second of sound, give or take the encoder's padding and delay.
    EXPECT_NEAR(static_cast<double>(d.AudioFramesDecoded()), 44100.0, 3000.0);
    // At most 2000 frames, about 45 ms, may have been decoded without reaching the mixer.
    EXPECT_GE(d.AudioFramesWritten() + 2000, d.AudioFramesDecoded());
}

TEST_F(MovieDecoderTest, SoundWithNobodyListeningNeitherStallsNorOutlastsThePictures) {
    if (!fixtures::HaveMovieAudioEncoder()) GTEST_SKIP() << "no MP2 encoder";
    MovieSpec spec;
    AudioMixer mixer;  // never rendered: its buffer never drains
    MovieDecoder d;
    d.SetMixer(&mixer);
    ASSERT_EQ(d.Open(Make(spec)), MovieDecoder::kOk);
    d.Start();
    int steps = 0;
    // The decoder may not wait for room in the sound buffer, since none will appear. The movie
    // should end near step 40, and the bound of 200 only stops a stalled run.
    for (; steps < 200 && !d.Ended(); ++steps) {
        m_clock.Advance(10);
        d.Update();
    }
    EXPECT_TRUE(d.Ended());
    EXPECT_LT(steps, 60) << "0.4 s of movie";
    EXPECT_EQ(d.FramesShown(), 10u);
}

TEST_F(MovieDecoderTest, SeekToStartShowsTheFirstPictureAgain) {
    MovieSpec spec;
    MovieDecoder d;
    ASSERT_EQ(d.Open(Make(spec)), MovieDecoder::kOk);
    d.Start();
    m_clock.Advance(300);
    d.Update();
    // After 300 ms, 300 / 40 gives picture 7.
    ASSERT_EQ(ShownIndex(d, spec), 7);
    // Rewinding drops the current picture and the count of shown pictures. The second Start takes
    // the present clock time as its zero, so the 300 ms already played do not count.
    ASSERT_EQ(d.SeekToStart(), MovieDecoder::kOk);
    EXPECT_FALSE(d.HasFrame());
    d.Start();
    m_clock.Advance(20);  // the pictures start a little after the sound
    d.Update();
    EXPECT_EQ(ShownIndex(d, spec), 0);
    EXPECT_EQ(d.FramesShown(), 1u);
}

TEST_F(MovieDecoderTest, EveryPictureFromTheFirstWhenThePicturesLeadOrThereIsNoSound) {
    // Three groups of twelve pictures, the last cut short; rewound as a player does right after
    // opening, and again after playing a while.
    struct Case {
        const char* what;
        bool audio;
        int audioDelayMs;
    };
    for (const Case& c : {Case{"no sound", false, 0}, Case{"sound 289 ms late", true, 289}}) {
        // Only the case with sound is left out when there is no encoder; the silent case still
        // runs.
        if (c.audio && !fixtures::HaveMovieAudioEncoder()) continue;
        SCOPED_TRACE(c.what);
        MovieSpec spec;
        // The first picture fills more than one pack of the program stream.
        spec.width = 640;
        spec.height = 480;
        spec.frames = 30;
        spec.audio = c.audio;
        spec.audioDelayMs = c.audioDelayMs;
        const std::string path = Make(spec, std::string(c.what) + ".mpg");
        std::string why;
        // The reference holds all 30 pictures, so a lost or repeated one shows up as a byte
        // difference at its index.
        const auto reference = fixtures::ReferenceFrames(path, kPixelFormat8888, &why);
        ASSERT_EQ(reference.size(), 30u) << why;
        AudioMixer mixer;
        MovieDecoder d;
        d.SetMixer(&mixer);
        ASSERT_EQ(d.Open(path), MovieDecoder::kOk) << d.Error();
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(d.SeekToStart(), MovieDecoder::kOk);
            d.Start();
            // The first pass plays to the last picture. The second stops after 14, which is past
            // the first group of twelve and into the next, to show that the rewind left nothing
            // behind.
            const int frames = pass == 0 ? 30 : 14;
            for (int i = 0; i < frames; ++i) {
                d.Update();
                ASSERT_EQ(d.CurrentFrameMs(), i * 40) << "pass " << pass;
                ExpectPicture(d, kPixelFormat8888, reference[i],
                              "pass " + std::to_string(pass) + " picture " + std::to_string(i));
                // The clock moves by exactly one picture, so each update has one new picture due
                // and none may be passed over.
                m_clock.Advance(40);
            }
        }
    }
}

TEST_F(MovieDecoderTest, EveryColumnOfAPictureWhoseWidthIsNotAMultipleOfEight) {
    // The widths leave 2, 4 and 7 columns beyond a multiple of eight, and 63 is also odd. A
    // conversion that works in blocks of eight has to finish these columns separately.
    for (int width : {322, 356, 63}) {
        MovieSpec spec;
        spec.width = width;
        spec.height = 46;
        spec.frames = 3;
        spec.audio = false;
        const std::string path = Make(spec, "w" + std::to_string(width) + ".mpg");
        MovieDecoder d;
        ASSERT_EQ(d.Open(path), MovieDecoder::kOk) << d.Error();
        ASSERT_EQ(d.Width(), width);
        d.Start();
        for (int32_t format : kAllFormats) {
            std::string why;
            const auto reference = fixtures::ReferenceFrames(path, format, &why);
            ASSERT_EQ(reference.size(), 3u) << why;
            // Each format starts again from the first picture, because the previous round has
            // already played all three.
            ASSERT_EQ(d.SeekToStart(), MovieDecoder::kOk);
            d.Start();
            for (int i = 0; i < 3; ++i) {
                d.Update();
                ExpectPicture(d, format, reference[i],
                              "width " + std::to_string(width) + " picture " + std::to_string(i));
                m_clock.Advance(40);
            }
        }
    }
}

TEST_F(MovieDecoderTest, SoundIsPlacedByItsTimestampAgainstThePictures) {
    if (!fixtures::HaveMovieAudioEncoder()) GTEST_SKIP() << "no MP2 encoder";
    // Where the tone is first heard in what the device plays, from the movie's start.
    auto onsetMs = [&](int delayMs) {
        MovieSpec spec;
        spec.frames = 25;
        spec.audioRate = 44100;
        spec.audioDelayMs = delayMs;
        AudioMixer mixer;
        MovieDecoder d;
        d.SetMixer(&mixer);
        EXPECT_EQ(d.Open(Make(spec, "delay" + std::to_string(delayMs) + ".mpg")),
                  MovieDecoder::kOk);
        d.SeekToStart();
        d.Start();
        std::vector<int16_t> out(2 * 441);
        for (int step = 0; step < 200 && !d.Ended(); ++step) {
            // Update comes before Render and the clock moves last, so the block rendered in a step
            // begins at step * 10 ms.
            d.Update();
            // The integer division holds each picture for four steps: steps 4 to 7 all give 40 ms.
            EXPECT_EQ(d.CurrentFrameMs(), step / 4 * 40) << "the pictures keep their times";
            mixer.Render(out.data(), 441);
            for (int i = 0; i < 441; ++i)
                if (std::abs(out[2 * i]) > 2000) return step * 10.0 + i / 44.1;
            m_clock.Advance(10);
        }
        return -1.0;
    };
    const double onTime = onsetMs(0);
    ASSERT_GE(onTime, 0.0);
    EXPECT_LT(onTime, 30.0) << "the encoder's and decoder's delay only";
    // Subtracting the onset without delay removes the time the encoder and decoder add to each
    // run, which leaves only the shift given by the timestamps.
    EXPECT_NEAR(onsetMs(289) - onTime, 289.0, 2.0);
    EXPECT_NEAR(onsetMs(700) - onTime, 700.0, 2.0);
}

TEST_F(MovieDecoderTest, BadFilesAreRefusedOrEndEarlyWithAReason) {
    MovieSpec spec;
    spec.frames = 24;
    spec.audio = false;
    const std::string good = Make(spec);
    const auto size = std::filesystem::file_size(good);
    const std::string bytes = testsupport::ReadFile(good);

    MovieDecoder d;
    // One decoder is used for all the files, so a refused file must leave it able to open the next
    // one.
    EXPECT_EQ(d.Open(m_dir.File("missing.mpg")), MovieDecoder::kNotFound);
    EXPECT_NE(d.Error().find("missing.mpg"), std::string::npos);
    EXPECT_FALSE(d.IsOpen());
    EXPECT_TRUE(d.Ended()) << "nothing to wait for";

    EXPECT_NE(d.Open(m_dir.Write("text.mpg", "this is not a movie at all\n")), MovieDecoder::kOk);
    EXPECT_FALSE(d.Error().empty());
    EXPECT_NE(d.Open(m_dir.Write("empty.mpg", "")), MovieDecoder::kOk);
    EXPECT_NE(d.Open(m_dir.Path()), MovieDecoder::kOk) << "a folder";

    // Cut in the middle: the pictures that are there play, then the movie ends.
    ASSERT_EQ(d.Open(m_dir.Write("cut.mpg", bytes.substr(0, size / 2))), MovieDecoder::kOk)
        << d.Error();
    d.Start();
    int steps = 0;
    // The limit is ten seconds of clock time for a movie of 0.96 seconds, so a decoder that waits
    // for missing data fails at the check below.
    for (; steps < 500 && !d.Ended(); ++steps) {
        m_clock.Advance(20);
        d.Update();
    }
    EXPECT_TRUE(d.Ended());
    EXPECT_GT(d.FramesShown(), 0u);
    EXPECT_LT(d.FramesShown(), 24u);

    // Damage in the middle of the data: still a clean end.
    std::string damaged = bytes;
    // Each of these bytes is changed, since XOR with a nonzero value never gives the same byte
    // back. The start of the file stays intact, which is why Open still succeeds.
    for (size_t i = size / 3; i < size / 3 + 400 && i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    ASSERT_EQ(d.Open(m_dir.Write("damaged.mpg", damaged)), MovieDecoder::kOk);
    d.Start();
    for (steps = 0; steps < 500 && !d.Ended(); ++steps) {
        m_clock.Advance(20);
        d.Update();
    }
    EXPECT_TRUE(d.Ended());
}

TEST(MovieEnginePathTest, NamesStayInsideTheMovieFolder) {
    EXPECT_EQ(MovieEnginePath("C:\\game\\", "op.mpg").value_or(""), "C:\\game\\Movie\\op.mpg");
    // A missing separator after the game folder is added, so both spellings give the same path.
    EXPECT_EQ(MovieEnginePath("C:\\game", "op.mpg").value_or(""), "C:\\game\\Movie\\op.mpg");
    // A subfolder below the movie folder is allowed when it is written with a backslash.
    EXPECT_EQ(MovieEnginePath("C:\\g\\", "sub\\ed.mpg").value_or(""), "C:\\g\\Movie\\sub\\ed.mpg");
    // Two dots are refused wherever they stand, even inside a plain name such as a..b. Forward
    // slashes and colons are refused too, so a name cannot choose another root or drive.
    for (const char* bad : {"", "..\\sys\\system.dat", "a..b", "/etc/passwd", "x/y.mpg",
                            "C:\\other.mpg", "file:op.mpg", "..", "\\..\\x"})
        EXPECT_FALSE(MovieEnginePath("C:\\game\\", bad)) << bad;
}

}  // namespace
