#pragma once

// Songs the window tests write: small WAV files of known samples.

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <functional>

namespace test_songs {

inline constexpr int Rate = 22050;

// A mono 16-bit WAV file of the samples (-1 to 1) that sample(t) gives for
// seconds seconds.
inline QByteArray Wav(double seconds, const std::function<double(double)> &sample, int rate = Rate) {
    const auto frames = quint32(std::lround(seconds * rate));
    QByteArray bytes;
    const auto add32 = [&bytes](quint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((value >> shift) & 0xff));
    };
    const auto add16 = [&bytes](quint16 value) {
        bytes.append(char(value & 0xff));
        bytes.append(char(value >> 8));
    };
    bytes.append("RIFF");
    add32(36 + frames * 2);
    bytes.append("WAVEfmt ");
    add32(16);
    add16(1); // PCM
    add16(1); // mono
    add32(quint32(rate));
    add32(quint32(rate) * 2);
    add16(2);
    add16(16);
    bytes.append("data");
    add32(frames * 2);
    for (quint32 i = 0; i < frames; ++i)
        add16(quint16(qint16(std::lround(std::clamp(sample(double(i) / rate), -1.0, 1.0) * 32767))));
    return bytes;
}

} // namespace test_songs
