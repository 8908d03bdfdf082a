// The automatic advance of a shown page: when a page is wholly shown and no voice plays, a
// timer of the first auto speed starts; whenever the page waits, no voice plays and no timer
// runs (a voice has ended), one of the second speed starts. When it expires the page advances
// as if clicked. No timer runs while a choice is open.
#pragma once

#include <cstdint>

namespace tessaroy {

class CAutoAdvance {
public:
    // Milliseconds for an auto speed option: (speed + 1) x 500.
    static uint32_t Duration(int32_t speed) {
        return static_cast<uint32_t>((speed < 0 ? 0 : speed > 1000 ? 1000 : speed) + 1) * 500u;
    }

    // A new page or the end of auto mode: no timer, nothing shown yet.
    void Reset() {
        m_running = false;
        m_wasWaiting = false;
    }

    // One frame. waiting: the current page is wholly shown and waits for the player. Answers
    // true when the page should advance now.
    bool Update(uint32_t now, bool autoOn, bool waiting, bool voicePlaying, bool choiceOpen,
                int32_t speedNoVoice, int32_t speedAfterVoice) {
        const bool justShown = waiting && !m_wasWaiting;
        m_wasWaiting = waiting;
        if (!autoOn || choiceOpen || !waiting) {
            m_running = false;
            return false;
        }
        if (!m_running && !voicePlaying) Start(now, justShown ? speedNoVoice : speedAfterVoice);
        // The difference stays right across the wrap of the millisecond clock.
        if (m_running && now - m_start >= m_duration) {
            m_running = false;
            m_wasWaiting = false;
            return true;
        }
        return false;
    }

    bool Running() const { return m_running; }

private:
    void Start(uint32_t now, int32_t speed) {
        m_running = true;
        m_start = now;
        m_duration = Duration(speed);
    }

    bool m_running = false;
    bool m_wasWaiting = false;
    uint32_t m_start = 0;
    uint32_t m_duration = 0;
};

}  // namespace tessaroy
