// Reading a song with libsndfile, through its virtual I/O so that the file
// is opened as Load opens a scene and a song in memory reads the same way.
#include "music/Song.h"

#include "music/SongAnalysis.h"
#include "scene/SceneFile.h"

#include <sndfile.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace music {

namespace {

// Higher rates are no audio people play; they would make analysis frames of
// many megabytes.
constexpr int HighestSampleRate = 768'000;
// Samples read at once, whatever the number of channels.
constexpr std::size_t BlockSamples = 1 << 16;
// Louder than this is no music; beyond it the analysis could overflow.
constexpr float LoudestSample = 32.0f;
// The progress the reading takes; the beats take the rest.
constexpr double ReadingShare = 0.95;
constexpr double ProgressStep = 0.01;

std::string ReasonOf(const scene::SceneFileError &error, const std::string &path) {
    switch (error.Code()) {
    case 2:
        return "no such file";
    case 3:
        return "no such folder";
    case 4:
        return "too many open files";
    case 5: {
        // Load refuses a folder, a pipe or a device as it refuses a file it
        // may not read: the reason tells them apart.
        std::error_code failed;
        const auto status = std::filesystem::status(std::filesystem::path(path), failed);
        if (!failed && std::filesystem::is_directory(status))
            return "is a folder";
        if (!failed && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            return "not a file";
        return "permission denied";
    }
    default:
        return "read error";
    }
}

// Where libsndfile's reads come from. Failures cannot pass through the C
// library as exceptions: they are kept and reported after its call returns.
class Source {
public:
    virtual ~Source() = default;
    virtual sf_count_t Length() = 0;
    virtual sf_count_t Seek(sf_count_t offset, int whence) = 0;
    virtual sf_count_t Read(void *bytes, sf_count_t count) = 0;
    virtual sf_count_t Tell() = 0;

    std::optional<std::string> failure;
};

// Over a descriptor opened by the scene layer.
class FileSource final : public Source {
public:
    FileSource(int fd, const std::string &path) : fd_(fd), path_(path) {
        length_ = Seek(0, SEEK_END);
        Seek(0, SEEK_SET);
    }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;
    ~FileSource() override { ::close(fd_); }

    sf_count_t Length() override { return length_; }
    sf_count_t Seek(sf_count_t offset, int whence) override {
#ifdef _WIN32
        return ::_lseeki64(fd_, offset, whence);
#else
        return ::lseek(fd_, off_t(offset), whence);
#endif
    }
    sf_count_t Read(void *bytes, sf_count_t count) override {
        try {
            return sf_count_t(scene::ReadSome(fd_, {static_cast<std::uint8_t *>(bytes), std::size_t(count)}));
        } catch (const scene::SceneFileError &error) {
            failure = ReasonOf(error, path_);
            return 0;
        }
    }
    sf_count_t Tell() override { return Seek(0, SEEK_CUR); }

private:
    int fd_;
    const std::string &path_;
    sf_count_t length_ = 0;
};

class MemorySource final : public Source {
public:
    MemorySource(const void *bytes, std::size_t size) : bytes_(static_cast<const std::uint8_t *>(bytes)), size_(size) {}

    sf_count_t Length() override { return sf_count_t(size_); }
    sf_count_t Seek(sf_count_t offset, int whence) override {
        const sf_count_t base = whence == SEEK_CUR ? sf_count_t(at_) : whence == SEEK_END ? sf_count_t(size_) : 0;
        if (offset < -base || offset > sf_count_t(size_) - base)
            return -1;
        at_ = std::size_t(base + offset);
        return sf_count_t(at_);
    }
    sf_count_t Read(void *bytes, sf_count_t count) override {
        const std::size_t taken = std::min(std::size_t(count), size_ - at_);
        std::copy(bytes_ + at_, bytes_ + at_ + taken, static_cast<std::uint8_t *>(bytes));
        at_ += taken;
        return sf_count_t(taken);
    }
    sf_count_t Tell() override { return sf_count_t(at_); }

private:
    const std::uint8_t *bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Source &SourceOf(void *data) { return *static_cast<Source *>(data); }

SF_VIRTUAL_IO VirtualIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void *data) { return SourceOf(data).Length(); };
    io.seek = [](sf_count_t offset, int whence, void *data) { return SourceOf(data).Seek(offset, whence); };
    io.read = [](void *bytes, sf_count_t count, void *data) { return SourceOf(data).Read(bytes, count); };
    io.write = [](const void *, sf_count_t, void *) -> sf_count_t { return 0; };
    io.tell = [](void *data) { return SourceOf(data).Tell(); };
    return io;
}

class OpenSong final {
public:
    OpenSong(Source &source) {
        SF_VIRTUAL_IO io = VirtualIo();
        file_ = sf_open_virtual(&io, SFM_READ, &info_, &source);
        if (file_)
            return;
        if (source.failure)
            throw SongError(*source.failure);
        if (source.Length() == 0)
            throw SongError("empty file");
        throw SongError(sf_error(nullptr) == SF_ERR_UNSUPPORTED_ENCODING ? "unsupported encoding" : "not a song");
    }
    OpenSong(const OpenSong &) = delete;
    OpenSong &operator=(const OpenSong &) = delete;
    ~OpenSong() { sf_close(file_); }

    SNDFILE *File() const { return file_; }
    const SF_INFO &Info() const { return info_; }

private:
    SF_INFO info_{};
    SNDFILE *file_ = nullptr;
};

// Whether a container says it holds more than the file does, which
// libsndfile reads as far as it goes without a word: a RIFF WAVE whose data
// chunk runs past the file's end, or an Ogg stream whose last page does not
// end it. What the source holds is read; its position is left at the start.
bool ClaimsMoreThanItHolds(Source &source) {
    const sf_count_t length = source.Length();
    const auto readAt = [&source](sf_count_t at, std::uint8_t *bytes, sf_count_t count) {
        return source.Seek(at, SEEK_SET) == at && source.Read(bytes, count) == count;
    };
    const auto little32 = [](const std::uint8_t *bytes) {
        return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
               std::uint32_t(bytes[3]) << 24;
    };
    bool claimsMore = false;
    std::uint8_t head[12];
    if (readAt(0, head, 12) && std::equal(head, head + 4, "RIFF") && std::equal(head + 8, head + 12, "WAVE")) {
        // Streaming writers put 0 or 0xFFFFFFFF in a size they cannot know.
        constexpr int MostChunks = 64;
        std::uint8_t chunk[8];
        sf_count_t at = 12;
        for (int count = 0; count < MostChunks && readAt(at, chunk, 8); ++count) {
            const std::uint32_t size = little32(chunk + 4);
            if (std::equal(chunk, chunk + 4, "data")) {
                claimsMore = size != 0 && size != 0xFFFFFFFFu && sf_count_t(size) > length - (at + 8);
                break;
            }
            at += 8 + sf_count_t(size) + (size & 1);
        }
    } else if (readAt(0, head, 4) && std::equal(head, head + 4, "OggS")) {
        // The last page of a whole stream has the end-of-stream flag; a page
        // is at most 65,307 bytes.
        constexpr sf_count_t LongestPage = 65307;
        const sf_count_t from = std::max<sf_count_t>(0, length - LongestPage);
        std::vector<std::uint8_t> tail(std::size_t(length - from));
        if (readAt(from, tail.data(), sf_count_t(tail.size()))) {
            constexpr std::uint8_t EndOfStream = 0x04;
            const std::string_view text(reinterpret_cast<const char *>(tail.data()), tail.size());
            const std::size_t last = text.rfind("OggS");
            claimsMore = last != std::string_view::npos && last + 5 < tail.size() && !(tail[last + 5] & EndOfStream);
        }
    }
    source.Seek(0, SEEK_SET);
    return claimsMore;
}

} // namespace

// Streams a song's samples into the figures a Song keeps.
class SongBuilder final {
public:
    static Song Read(Source &source, const std::string &name, const SongProgress &progress);

private:
    SongBuilder(Song &song, int sampleRate)
        : song_(song), rate_(sampleRate), detection_(sampleRate), nextFrameStart_(FirstSampleAfter(1)) {}

    // Sample n lies in frame (60 n + rate) / (2 rate) + 1: the first sample
    // past frame f is ceil((2 f - 1) rate / 60).
    std::int64_t FirstSampleAfter(std::int64_t frame) const { return ((2 * frame - 1) * rate_ + 59) / 60; }

    void Take(const float *mono, std::size_t count);
    void EndFrame();
    void FindBeats(const std::vector<double> &detection);

    Song &song_;
    std::int64_t rate_;
    DetectionStream detection_;
    std::int64_t sample_ = 0;     // the next sample's number
    int frame_ = 1;               // the frame it belongs to
    std::int64_t nextFrameStart_; // the first sample of the frame after that
    double squares_ = 0;          // of the frame's mono samples so far
    std::int64_t frameSamples_ = 0;
};

void SongBuilder::Take(const float *mono, std::size_t count) {
    detection_.Push(mono, count);
    for (std::size_t i = 0; i < count; ++i, ++sample_) {
        while (sample_ >= nextFrameStart_) {
            if (frameSamples_ > 0)
                EndFrame();
            ++frame_;
            nextFrameStart_ = FirstSampleAfter(frame_);
        }
        squares_ += double(mono[i]) * mono[i];
        ++frameSamples_;
    }
}

// Frames without samples, at rates below 30 Hz, stay silent.
void SongBuilder::EndFrame() {
    std::uint8_t loudness = 0;
    if (squares_ > 0) {
        const double decibels = 10 * std::log10(squares_ / double(frameSamples_));
        loudness = std::uint8_t(std::clamp(std::round(LoudestFrame * (decibels + 60) / 60), 0.0, double(LoudestFrame)));
    }
    song_.loudness_.resize(std::size_t(frame_ - 1), 0);
    song_.loudness_.push_back(loudness);
    squares_ = 0;
    frameSamples_ = 0;
}

// Beats before the music starts or after it ends are the tracker carrying
// its pulse through silence. A song that ends on the off-beat has its next
// beat half a beat after its last onset: a quarter of a beat either side of
// the onsets keeps clear of that edge.
void SongBuilder::FindBeats(const std::vector<double> &detection) {
    const std::vector<double> steps = BeatSteps(detection, int(rate_), detection_.Step());
    const std::vector<double> onsets = song_.Onsets();
    if (steps.size() < 2 || onsets.empty())
        return;
    std::vector<double> beats;
    for (const double step : steps)
        beats.push_back(std::round(song_.TimeOfValue(step) * 1e6) / 1e6);
    std::vector<double> intervals;
    for (std::size_t i = 1; i < beats.size(); ++i)
        intervals.push_back(beats[i] - beats[i - 1]);
    std::nth_element(intervals.begin(), intervals.begin() + std::ptrdiff_t(intervals.size() / 2), intervals.end());
    const double margin = intervals[intervals.size() / 2] / 4;
    for (const double beat : beats)
        if (beat >= onsets.front() - margin && beat <= onsets.back() + margin)
            song_.beats_.push_back(beat);
}

Song SongBuilder::Read(Source &source, const std::string &name, const SongProgress &progress) {
    const bool claimsMore = ClaimsMoreThanItHolds(source);
    const OpenSong open(source);
    const SF_INFO &info = open.Info();
    if (info.channels < 1)
        throw SongError("not a song");
    if (info.samplerate < 1 || info.samplerate > HighestSampleRate)
        throw SongError("unsupported sample rate");
    Song song;
    song.path_ = name;
    song.sampleRate_ = info.samplerate;
    song.channels_ = info.channels;
    SongBuilder builder(song, info.samplerate);
    song.detectionStep_ = double(builder.detection_.Step()) / info.samplerate;

    const std::int64_t keptSamples = builder.FirstSampleAfter(scene::FrameCount);
    const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
    const std::int64_t expected = lengthKnown ? std::min<std::int64_t>(info.frames, keptSamples) : 0;
    double reported = -1;
    const auto report = [&](double fraction) {
        if (progress && fraction >= reported + ProgressStep) {
            reported = fraction;
            if (!progress(fraction))
                throw SongReadCancelled();
        }
    };
    report(0);

    const std::size_t channels = std::size_t(info.channels);
    const std::size_t blockFrames = std::max<std::size_t>(1, BlockSamples / channels);
    std::vector<float> block(blockFrames * channels);
    std::vector<float> mono(blockFrames);
    for (;;) {
        const sf_count_t got = sf_readf_float(open.File(), block.data(), sf_count_t(blockFrames));
        if (got <= 0)
            break;
        std::size_t frames = std::size_t(got);
        if (builder.sample_ + got > keptSamples) {
            frames = std::size_t(keptSamples - builder.sample_);
            song.wasCut_ = true;
        }
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const float *samples = &block[frame * channels];
            double sum = 0;
            for (std::size_t channel = 0; channel < channels; ++channel)
                if (std::isfinite(samples[channel]))
                    sum += std::clamp(samples[channel], -LoudestSample, LoudestSample);
            mono[frame] = float(sum / double(channels));
        }
        builder.Take(mono.data(), frames);
        if (song.wasCut_)
            break;
        report(lengthKnown ? ReadingShare * double(builder.sample_) / double(expected)
                           : ReadingShare * double(source.Tell()) / double(std::max<sf_count_t>(1, source.Length())));
    }
    if (source.failure)
        throw SongError(*source.failure);
    // A compressed song cut short can give nothing at all, or less than its
    // header promised, without an error. An MP3's length without its
    // encoder's tag is a guess from its size, so only its decoder's word
    // counts there.
    const bool lengthExact = (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    const bool shortOfItsLength = lengthKnown && (builder.sample_ == 0 || (lengthExact && builder.sample_ < expected));
    if (!song.wasCut_ && (claimsMore || sf_error(open.File()) != SF_ERR_NO_ERROR || shortOfItsLength))
        throw SongError("damaged or cut short");
    if (builder.frameSamples_ > 0)
        builder.EndFrame();
    Detection detection = builder.detection_.Finish();
    song.onsetStrength_ = std::move(detection.onsetStrength);
    builder.FindBeats(detection.values);
    report(1);
    return song;
}

Song ReadSong(const std::string &path, const SongProgress &progress) {
    int fd = -1;
    try {
        fd = scene::OpenToLoad(path);
    } catch (const scene::SceneFileError &error) {
        throw SongError(ReasonOf(error, path));
    }
    // A device such as /dev/zero opens as a file does, and would be read as
    // an endless song.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw SongError(S_ISDIR(status.st_mode) ? "is a folder" : "not a file");
    }
    FileSource source(fd, path);
    return SongBuilder::Read(source, path, progress);
}

Song ReadSongBytes(const void *bytes, std::size_t size, const std::string &name) {
    MemorySource source(bytes, size);
    return SongBuilder::Read(source, name, {});
}

} // namespace music
