#pragma once

#include "music/Song.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

// Reads a song on a thread of its own while the window's event loop goes on,
// so that the window repaints and a long read can be cancelled. The worker
// only reads the file and reports how far it got through atomics; it never
// touches the scene or the window. After ProgressDelay a progress dialog
// shows the percentage and a Cancel button. Closing the window, or quitting
// the application, cancels the read and waits for the worker to stop.
class SongReading final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(SongReading)
public:
    // What reads the song, on the worker thread; tests put a slower one here.
    using Reader = std::function<music::Song(const std::string &path, const music::SongProgress &progress)>;

    struct Outcome {
        std::optional<music::Song> song; // read whole
        QString failure;                 // the reason it could not be read
        // Neither: the read was cancelled.
    };

    // window: the progress dialog's parent, whose closing cancels the read.
    explicit SongReading(QWidget *window);

    // Reads the song at path, named name in the progress dialog; returns once
    // it is read, failed or was cancelled. Keys and clicks on the window wait
    // meanwhile: the read is the window's only command until it ends.
    Outcome Read(const QString &path, const QString &name);

    // How long a read goes on before the progress dialog shows.
    int ProgressDelay = 500;
    Reader ReadSong = [](const std::string &path, const music::SongProgress &progress) {
        return music::ReadSong(path, progress);
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    // Set while a read runs, to cancel it when the window closes.
    std::function<void()> cancel_;
};
