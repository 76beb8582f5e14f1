// Saves a picture of the editor's window for the docs: a short show loaded
// and its seventy-second second in the grid, so that the grid and the
// overview below it both have something to show; with --timing-marks, the
// marks of its music too; with --song, a song open in its Music row and its
// beats as the marks, at its tenth second.
#include "MainUnit.h"

#include <QApplication>
#include <QByteArray>
#include <QPixmap>
#include <QTest>

namespace {

// About three minutes: a beat, a chase over outputs 5 to 8, two fades on the
// level outputs and a pause, with the end of the scene marked at second 200.
void CraftShow(scene::FrameBuffer &show) {
    using scene::FrameOf;
    for (int second = 1; second <= 200; ++second) {
        const bool pause = second > 120 && second <= 140;
        for (int slot = 1; slot <= scene::SlotsPerSecond && !pause; ++slot) {
            const int frame = FrameOf(second, slot);
            show.SetSwitch(frame, 1, second <= 90 && slot <= 8);
            show.SetSwitch(frame, 2, second > 30 && second <= 170 && slot % 15 < 5);
            const int rise = (second - 1) % 60;
            show.SetLevel(frame, 3, static_cast<std::uint8_t>(second <= 120 ? rise * 127 / 59 : 0));
            show.SetLevel(frame, 4, static_cast<std::uint8_t>(second > 140 ? (200 - second) * 2 + 7 : 0));
            const int chase = 5 + (second * scene::SlotsPerSecond + slot) / 8 % 4;
            if (second > 60)
                show.SetSwitch(frame, chase, true);
        }
    }
    show.MarkEndOfScene(200, 1);
}

// Marks as a label file from an audio editor gives them: each phrase of
// sixteen seconds named, and the beats of the chorus from 64 to 96 seconds.
std::vector<scene::TimingMark> CraftMarks() {
    std::string labels;
    const char *const phrases[] = {"Intro", "Verse 1", "Build", "Chorus", "Verse 2", "Bridge", "Chorus 2"};
    for (int phrase = 0; phrase < int(std::size(phrases)); ++phrase)
        labels += std::to_string(phrase * 16) + ".000000\t" + std::to_string(phrase * 16) + ".000000\t" +
                  phrases[phrase] + "\n";
    for (int beat = 128; beat < 192; ++beat)
        labels += std::to_string(beat / 2) + (beat % 2 ? ".5" : ".0") + "\n";
    return scene::ParseTimingMarks(labels, "song.txt");
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    const bool withMarks = argc == 3 && QByteArray(argv[2]) == "--timing-marks";
    const bool withSong = argc == 4 && QByteArray(argv[2]) == "--song";
    if (argc != 2 && !withMarks && !withSong) {
        qCritical("usage: window_screenshot OUTPUT.png [--timing-marks | --song SONG]");
        return 2;
    }
    TMainForm MainForm;
    MainForm.show();
    if (!QTest::qWaitForWindowExposed(&MainForm))
        return 1;
    CraftShow(MainForm.Buffer);
    MainForm.PopulateFrames();
    if (withMarks)
        MainForm.UseTimingMarks(CraftMarks());
    if (withSong) {
        MainForm.OpenSongFile(QString::fromLocal8Bit(argv[3]));
        if (!MainForm.Music.Current())
            return 1;
        MainForm.UseTimingMarks(MainForm.Music.BeatMarks());
    }
    for (int step = 1; step < (withSong ? 10 : 72); ++step)
        MainForm.NextButtonClick();
    return MainForm.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
