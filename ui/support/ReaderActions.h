#pragma once

#include <functional>

class QWidget;

// Carries out what a screen reader asked of a control once the reader's call
// has returned, so that a dialog the action opens does not hold the reader
// until it closes. While a modal dialog is open over the control's window,
// the request is dropped, as that window's mouse and keys are: asked then,
// or still waiting when a dialog opened, it would edit under the dialog.
void QueueReaderAction(QWidget *control, std::function<void()> action);
