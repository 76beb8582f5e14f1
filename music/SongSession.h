#pragma once

#include "music/Song.h"
#include "scene/EditSession.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace music {

inline constexpr const char *LevelsFromSongStep = "Levels from Song";

// The song open beside a scene's editing session, and what the session takes
// from it: timing marks at its beats or onsets, and levels that follow its
// loudness. The song is read elsewhere (on a thread of the window's, or by
// scenetool) and handed over whole, so that a read that fails or is
// cancelled leaves the song before in place.
class SongSession final {
public:
    explicit SongSession(scene::EditSession &session) : session_(session) {}
    SongSession(const SongSession &) = delete;
    SongSession &operator=(const SongSession &) = delete;

    // The open song; none at first and after Close.
    const Song *Current() const { return song_ ? &*song_ : nullptr; }
    scene::SessionChange Open(Song song);
    scene::SessionChange Close();

    // The loudness of a slot of a second, 0 without a song.
    std::uint8_t Loudness(int second, int slot) const;
    // The loudest frame of each second from 1 to scene::LastSecond (index 0
    // is second 1); empty without a song.
    const std::vector<std::uint8_t> &LoudestOfSeconds() const { return loudestOfSeconds_; }

    // Marks at the song's beats ("Beat 1", ...) or onsets ("Onset 1", ...),
    // for the session's UseTimingMarks; none without a song.
    std::vector<scene::TimingMark> BeatMarks() const;
    std::vector<scene::TimingMark> OnsetMarks(int sensitivity, int shortestGapFrames) const;

    // The seconds Levels from Song offers: the selection when it holds more
    // than one second, else 1 to the song's last second.
    scene::SecondSpan LevelsSeconds() const;
    // Each frame of the seconds on output 3 or 4 takes lowest + round(loudness
    // x (highest - lowest) / 127), lowest past the song's end: one step, the
    // visible second stored first and the selection kept. Throws
    // std::out_of_range for bad settings or without a song, changing nothing.
    scene::SessionChange LevelsFromSong(int output, scene::SecondSpan seconds, int lowest, int highest);

private:
    scene::EditSession &session_;
    std::optional<Song> song_;
    std::vector<std::uint8_t> loudestOfSeconds_;
};

} // namespace music
