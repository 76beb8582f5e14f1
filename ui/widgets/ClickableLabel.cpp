#include "ClickableLabel.h"

#include "ui/support/AccessibleFactory.h"
#include "ui/support/ReaderActions.h"
#include "ui/widgets/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace {

// A clickable label is a link (the About box's address) or a slot of the
// ruler, which holds the end-of-scene mark or not; either way its action
// is its click, run after the action has returned, so that the reader's
// call does not wait for what the click opens.
class AccessibleClickableLabel final : public QAccessibleWidget {
public:
    explicit AccessibleClickableLabel(ClickableLabel *label)
        : QAccessibleWidget(label, label->objectName().startsWith(QLatin1String("TimeLabel")) ? QAccessible::Cell
                                                                                              : QAccessible::Link) {}

    bool IsRulerSlot() const { return role() == QAccessible::Cell; }

    QString text(QAccessible::Text kind) const override {
        const auto *label = static_cast<const ClickableLabel *>(widget());
        if (kind == QAccessible::Name && label->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        if (IsRulerSlot()) {
            state.checkable = true;
            state.checked = widget()->font().bold();
        } else {
            state.linked = true;
        }
        return state;
    }

    QStringList actionNames() const override {
        return {IsRulerSlot() ? QStringLiteral("Mark end of scene") : pressAction()};
    }

    void doAction(const QString &action) override {
        if (!actionNames().contains(action))
            return;
        auto *label = static_cast<ClickableLabel *>(widget());
        QueueReaderAction(label, [label] { emit label->Clicked(label); });
    }
};

} // namespace

ClickableLabel::ClickableLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    InstallAccessibleFactory(AccessibleInterfaceOf<ClickableLabel, AccessibleClickableLabel>);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event) { pressed_ = event->button() == Qt::LeftButton; }

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit Clicked(this);
}

void ClickableLabel::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    const bool alone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (alone && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter))
        emit Clicked(this);
    else
        QLabel::keyPressEvent(event);
}

void ClickableLabel::focusInEvent(QFocusEvent *) { parentWidget()->update(RingAround(geometry())); }

void ClickableLabel::focusOutEvent(QFocusEvent *) { parentWidget()->update(RingAround(geometry())); }

// Qt repaints what the label covered and covers, not the ring beyond it.
void ClickableLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    if (hasFocus())
        parentWidget()->update(QRegion(RingAround(QRect(pos(), event->oldSize()))) + RingAround(geometry()));
}
