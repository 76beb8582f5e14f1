#include "SongReading.h"

#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// What the worker and the window share, held by both so that neither can
// outlive it. The worker writes song and failure before it sets finished;
// the window reads them only after it has joined the worker.
struct SharedRead {
    std::atomic<int> percent{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::optional<music::Song> song;
    std::string failure;
};

// How often the window looks at the worker: no Qt call crosses threads, so
// that the worker never reaches an object the window may have destroyed.
constexpr int PollInterval = 10;

void ReadOnWorker(SharedRead &shared, const SongReading::Reader &reader, const std::string &path) {
    try {
        shared.song = reader(path, [&shared](double fraction) {
            shared.percent.store(int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100)));
            return !shared.cancelled.load();
        });
    } catch (const music::SongReadCancelled &) {
    } catch (const std::exception &error) {
        // A SongError, or memory that ran out: the window says why either way.
        shared.failure = error.what();
    }
    shared.finished.store(true);
}

} // namespace

SongReading::SongReading(QWidget *window) : QObject(window), window_(window) { window_->installEventFilter(this); }

SongReading::Outcome SongReading::Read(const QString &path, const QString &name) {
    auto shared = std::make_shared<SharedRead>();
    std::thread worker([shared, reader = ReadSong, file = path.toStdString()] { ReadOnWorker(*shared, reader, file); });

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (shared->finished.load())
            loop.quit();
    });
    poll.start(PollInterval);
    cancel_ = [&] {
        shared->cancelled.store(true);
        loop.quit();
    };
    // Until the progress dialog shows, keys and clicks wait rather than start
    // another command in the middle of this one.
    QTimer::singleShot(ProgressDelay, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!shared->finished.load() && !shared->cancelled.load()) {
        QProgressDialog progress(QStringLiteral("Reading %1...").arg(name), QStringLiteral("Cancel"), 0, 100, window_);
        progress.setObjectName(QStringLiteral("SongProgressDialog"));
        progress.setWindowTitle(QStringLiteral("Open Song"));
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setMinimumDuration(0);
        progress.setValue(shared->percent.load());
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, [this] { cancel_(); });
        // Escape rejects the dialog without Qt's canceled signal.
        QObject::connect(&progress, &QDialog::rejected, &loop, [this] { cancel_(); });
        QObject::connect(&poll, &QTimer::timeout, &progress,
                         [&progress, &shared] { progress.setValue(shared->percent.load()); });
        progress.show();
        loop.exec();
    }
    // The loop also ends when the application quits: the read is cancelled
    // then, and waited for, so that no worker outlives the window.
    if (!shared->finished.load())
        shared->cancelled.store(true);
    worker.join();
    cancel_ = nullptr;

    Outcome outcome;
    if (shared->cancelled.load())
        return outcome;
    if (shared->song)
        outcome.song = std::move(shared->song);
    else
        outcome.failure = QString::fromStdString(shared->failure);
    return outcome;
}

bool SongReading::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ && event->type() == QEvent::Close && cancel_)
        cancel_();
    return QObject::eventFilter(watched, event);
}
