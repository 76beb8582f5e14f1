/*
 * Holds the open song and feeds the editing session from it. Open works out the loudest slot of
 * each second once, for LoudestOfSeconds to hand out, and Open and Close fill and empty song_ and
 * loudestOfSeconds_ together. Without a song, loudness reads as 0 and there are no marks.
 * LevelsFromSong changes the scene through session_.EditSeconds, which makes the edit one step of
 * the session's history.
 */
#include "music/SongSession.h"

#include "music/Levels.h"

#include <algorithm>
#include <stdexcept>

namespace music {

scene::SessionChange SongSession::Open(Song song) {
    song_ = std::move(song);
    loudestOfSeconds_.assign(std::size_t(scene::LastSecond), 0);
    for (int second = 1; second <= scene::LastSecond; ++second)
        for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot)
            loudestOfSeconds_[std::size_t(second - 1)] =
                std::max(loudestOfSeconds_[std::size_t(second - 1)], song_->Loudness(scene::FrameOf(second, slot)));
    scene::SessionChange change;
    change.song = true;
    return change;
}

scene::SessionChange SongSession::Close() {
    song_.reset();
    loudestOfSeconds_.clear();
    scene::SessionChange change;
    change.song = true;
    return change;
}

std::uint8_t SongSession::Loudness(int second, int slot) const {
    return song_ ? song_->Loudness(scene::FrameOf(second, slot)) : 0;
}

std::vector<scene::TimingMark> SongSession::BeatMarks() const {
    return song_ ? MarksAt(song_->Beats(), "Beat") : std::vector<scene::TimingMark>{};
}

std::vector<scene::TimingMark> SongSession::OnsetMarks(int sensitivity, int shortestGapFrames) const {
    return song_ ? MarksAt(song_->Onsets(sensitivity, shortestGapFrames), "Onset") : std::vector<scene::TimingMark>{};
}

scene::SecondSpan SongSession::LevelsSeconds() const {
    const scene::SecondSpan selected = session_.Selection();
    // Some second is always selected, so a selection of one counts as no choice: with second 8
    // alone selected, the span still starts at 1.
    if (selected.Count() > 1)
        return selected;
    return {1, song_ ? song_->LastSecond() : 1};
}

scene::SessionChange SongSession::LevelsFromSong(int output, scene::SecondSpan seconds, int lowest, int highest) {
    // Checked before the step, so that bad settings record nothing.
    if (!song_ || !scene::IsLevelOutput(output) || lowest < 0 || lowest > LoudestFrame || highest < 0 ||
        highest > LoudestFrame || seconds.first < 1 || seconds.first > seconds.last || seconds.last > scene::LastSecond)
        throw std::out_of_range("levels from song");
    // The captured references stay valid because the session runs the edit before EditSeconds
    // returns.
    return session_.EditSeconds(LevelsFromSongStep, [&](scene::FrameBuffer &scene) {
        music::LevelsFromSong(scene, *song_, output, seconds, lowest, highest);
    });
}

} // namespace music
