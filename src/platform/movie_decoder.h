// The one movie decoder behind both movie players: it opens a movie file, decodes its pictures
// on demand and converts them to any surface's pixel format and size, decodes its sound into
// 44,100 Hz 16-bit stereo for a streaming buffer of the mixer, and times everything by the
// program's millisecond clock, so that a headless run on the virtual clock plays a movie frame
// for frame the same way every time. Nothing read from the file is trusted: a damaged movie
// ends early with a reason, it never crashes or stalls the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pixel_view.h"

namespace tessaroy {

class AudioMixer;

// The engine path (CP932, backslashes) of a movie: install path + "Movie\" + name. Names come
// from scripts, so one that could reach outside the movie folder ("..", "/", ":") or is empty
// gives nullopt.
std::optional<std::string> MovieEnginePath(std::string_view installPath, std::string_view name);

class MovieDecoder {
public:
    enum Result : int32_t {
        kOk = 0,
        kNotFound = 1,     // no such file, or it cannot be read
        kBadFile = 2,      // not a movie the demuxers accept
        kNoVideo = 3,      // no picture stream, or its size is unusable
        kCodecFailed = 4,  // the picture decoder cannot be opened
        kUnsupported = 5,  // a target the converter cannot fill
    };
    static constexpr uint32_t kAudioRate = 44100;
    static constexpr int32_t kMaxSide = 4096;
    // How far ahead of the play cursor the sound is written.
    static constexpr uint32_t kAudioLeadMs = 250;

    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Opens a native path. kOk, or a failure with Error() saying why.
    int32_t Open(const std::string& nativePath);
    void Close();
    bool IsOpen() const;
    const std::string& Error() const { return m_error; }
    // Damage met while playing (skipped data, dropped blocks), at most a few lines per movie;
    // each call hands over what gathered since the last.
    std::vector<std::string> TakeNotes();

    int32_t Width() const;
    int32_t Height() const;
    bool HasAudio() const;
    // What the container claims, 0 when it does not say. The movie's end is the end of its
    // data, whatever this says.
    uint32_t DurationMs() const;

    // The mixer the sound goes to (null: the movie plays silent). Takes effect at Start.
    void SetMixer(AudioMixer* mixer) { m_mixer = mixer; }

    // Time 0 of the movie is now (GetTime); the sound starts playing.
    void Start();
    // Decodes what is due at the current time and feeds the sound. True when another picture
    // became the current one since the last call.
    bool Update();
    // Back to the first picture, not started. kOk, or kBadFile when the file cannot be read
    // again (the movie is then at its end).
    int32_t SeekToStart();
    // Every picture and sound sample has been played.
    bool Ended() const;

    // Converts the current picture into the view, scaled to its size. False when no picture
    // is current yet or the view's format is not one of the surface formats.
    bool ConvertFrame(const PixelView& target);
    bool HasFrame() const;

    // Milliseconds since Start as of the last Update.
    uint32_t PositionMs() const { return m_position; }
    // Pictures that became current (shown or passed over because they were late).
    uint64_t FramesShown() const { return m_framesShown; }
    // The presentation time of the current picture, -1 when none.
    int64_t CurrentFrameMs() const;
    // Sound frames (44,100 Hz) decoded so far and written to the mixer's buffer so far.
    uint64_t AudioFramesDecoded() const;
    uint64_t AudioFramesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    AudioMixer* m_mixer = nullptr;
    std::string m_error;
    uint32_t m_position = 0;
    uint64_t m_framesShown = 0;
};

}  // namespace tessaroy
