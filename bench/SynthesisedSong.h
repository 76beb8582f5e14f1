#pragma once

// A song the song benchmarks write for themselves: a drum and bass pattern at
// 120 beats a minute with chords over it, from a seeded noise source, so
// that every run reads the same samples. It has what the reader's analysis
// works on in real songs: sharp attacks (kick, snare, hi-hats, a crash every
// eight bars), notes that change pitch, and loudness that changes from frame
// to frame.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace songbench {

class Synthesiser {
public:
    explicit Synthesiser(int rate)
        : rate_(rate), kickFall_(Decay(0.09)), kickGlide_(Decay(0.03)), snareFall_(Decay(0.07)), hatFall_(Decay(0.025)),
          crashFall_(Decay(0.8)), bassFall_(Decay(0.35)) {}

    // The next sample of each side, each within -1 to 1.
    void Next(float &left, float &right) {
        // Sixteenths of 0.125 s: sixteen make a bar of two seconds.
        const std::int64_t sixteenth = sample_ * 8 / rate_;
        if (sixteenth != sixteenth_) {
            sixteenth_ = sixteenth;
            Trigger(int(sixteenth % 16), sixteenth / 16);
        }
        ++sample_;

        kickPitch_ *= kickGlide_;
        const double kick = kick_ * std::sin(Advance(kickPhase_, 45.0 + 110.0 * kickPitch_));
        kick_ *= kickFall_;

        const double noise = Noise();
        const double snare = snare_ * (0.7 * noise + 0.3 * std::sin(Advance(snarePhase_, 185.0)));
        snare_ *= snareFall_;
        // The difference of successive noise samples keeps only its highs.
        const double highs = 0.5 * (noise - lastNoise_);
        lastNoise_ = noise;
        const double hat = hat_ * highs;
        hat_ *= hatFall_;
        const double crash = crash_ * highs;
        crash_ *= crashFall_;

        const double bassPhase = Advance(bassPhase_, bassHertz_);
        const double bass = bass_ * (std::sin(bassPhase) + 0.35 * std::sin(2 * bassPhase));
        bass_ *= bassFall_;

        const double chord = 0.05 * (std::sin(Advance(chordPhase_[0], chordHertz_[0])) +
                                     std::sin(Advance(chordPhase_[1], chordHertz_[1])));

        const double middle = 0.45 * kick + 0.3 * snare + 0.25 * bass;
        left = float(0.75 * (middle + 0.16 * hat + 0.10 * crash + 0.8 * chord));
        right = float(0.75 * (middle + 0.10 * hat + 0.14 * crash + 1.2 * chord));
    }

private:
    static constexpr double TwoPi = 6.283185307179586;

    // The factor by which a level falls each sample to fall by 1/e in the time.
    double Decay(double seconds) const { return std::exp(-1.0 / (seconds * double(rate_))); }

    // Kept within a turn, where the sine is quickest and most precise.
    double Advance(double &phase, double hertz) const {
        phase += TwoPi * hertz / double(rate_);
        if (phase >= TwoPi)
            phase -= TwoPi;
        return phase;
    }

    double Noise() {
        noiseState_ ^= noiseState_ << 13;
        noiseState_ ^= noiseState_ >> 17;
        noiseState_ ^= noiseState_ << 5;
        return double(noiseState_) / 2147483648.0 - 1.0;
    }

    void Trigger(int step, std::int64_t bar) {
        static constexpr double Roots[4] = {55.0, 43.65, 65.41, 49.0}; // A1, F1, C2, G1
        const double root = Roots[bar % 4];
        if (step % 4 == 0 || (step == 10 && bar % 2 == 1)) {
            kick_ = 1;
            kickPitch_ = 1;
        }
        if (step == 4 || step == 12)
            snare_ = 1;
        if (step % 2 == 0)
            hat_ = step % 4 == 2 ? 1.0 : 0.6;
        if (step == 0 && bar % 8 == 0)
            crash_ = 1;
        if (step == 0 || step == 6 || step == 8 || step == 14) {
            bass_ = 1;
            bassHertz_ = step == 6 ? root * 1.5 : step == 14 ? root * 2 : root;
        }
        if (step == 0) {
            chordHertz_[0] = root * 4;
            chordHertz_[1] = root * 5;
        }
    }

    std::int64_t rate_;
    std::int64_t sample_ = 0;
    std::int64_t sixteenth_ = -1;
    std::uint32_t noiseState_ = 2463534242u;
    double lastNoise_ = 0;
    const double kickFall_, kickGlide_, snareFall_, hatFall_, crashFall_, bassFall_;
    double kick_ = 0, kickPitch_ = 0, kickPhase_ = 0;
    double snare_ = 0, snarePhase_ = 0;
    double hat_ = 0, crash_ = 0;
    double bass_ = 0, bassHertz_ = 55, bassPhase_ = 0;
    double chordHertz_[2] = {220, 275}, chordPhase_[2] = {0, 0};
};

// Writes seconds of the song as 16-bit WAV, in one or two channels (one: the
// two sides' mean).
inline void WriteSong(const std::string &path, int rate, int channels, int seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    Synthesiser song(rate);
    constexpr std::int64_t BlockFrames = 4096;
    std::vector<float> block(std::size_t(BlockFrames * channels));
    const std::int64_t frames = std::int64_t(seconds) * rate;
    bool written = true;
    for (std::int64_t done = 0; done < frames && written; done += BlockFrames) {
        const std::int64_t count = std::min(BlockFrames, frames - done);
        for (std::int64_t frame = 0; frame < count; ++frame) {
            float left = 0, right = 0;
            song.Next(left, right);
            if (channels == 1) {
                block[std::size_t(frame)] = 0.5f * (left + right);
            } else {
                block[std::size_t(2 * frame)] = left;
                block[std::size_t(2 * frame + 1)] = right;
            }
        }
        written = sf_writef_float(file, block.data(), count) == count;
    }
    sf_close(file);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

} // namespace songbench
