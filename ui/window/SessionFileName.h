#pragma once

#include "scene/EditSession.h"

#include <QString>

// The session's file name as the window's text field: read, compared and
// assigned as the QString it always was, held only by the session.
class SessionFileName final {
public:
    explicit SessionFileName(scene::EditSession &session) : session_(session) {}
    SessionFileName(const SessionFileName &) = delete;

    SessionFileName &operator=(const QString &name) {
        session_.SetFileName(name.toStdString());
        return *this;
    }
    operator QString() const { return QString::fromStdString(session_.File().fileName); }
    bool isEmpty() const { return session_.File().fileName.empty(); }
    friend bool operator==(const SessionFileName &name, const QString &text) { return QString(name) == text; }

private:
    scene::EditSession &session_;
};
