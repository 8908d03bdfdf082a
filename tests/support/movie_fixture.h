// Movie fixtures made by code: MPEG-1 pictures (libavcodec's encoder) and, when the encoder is
// there, MPEG-1 Layer II sound, in an MPEG program stream. Every picture can be told apart by
// what it shows, so a test can read back which one is on screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct MovieSpec {
    int width = 64;  // multiples of 16 keep the colour blocks clean
    int height = 48;
    int frames = 10;
    int fps = 25;  // one of the MPEG-1 rates (24, 25, 30, 50, 60)
    bool audio = true;
    int audioRate = 44100;  // 32000, 44100 or 48000
    int audioChannels = 2;
    int audioDelayMs = 0;  // the sound starts this long after the first picture
};

struct Rgb {
    uint8_t r, g, b;
};

// What picture `index` shows at (x, y): red, green and blue in the top-left, top-right and
// bottom-left quarters, and a grey of FrameGrey(index) in the bottom-right one.
Rgb MoviePixel(const MovieSpec& spec, int index, int x, int y);
uint8_t FrameGrey(int index);
// The picture whose grey is nearest to the given grey level.
int FrameFromGrey(int grey);

// Writes the movie; false with the reason when the encoders or the muxer refuse.
bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* why = nullptr);
// Every picture of the movie as libavcodec decodes it on its own, converted by libswscale
// (bilinear, into rows with room to spare) to a surface format at the movie's size, in rows of
// exactly width * BytesPerPixel bytes; 0x00RRGGBB for the 32-bit format. Empty with the reason
// when the file cannot be decoded.
std::vector<std::vector<uint8_t>> ReferenceFrames(const std::string& path, int32_t surfaceFormat,
                                                  std::string* why = nullptr);

// Whether the sound encoder exists (without it, movies are written without sound).
bool HaveMovieAudioEncoder();

}  // namespace fixtures
