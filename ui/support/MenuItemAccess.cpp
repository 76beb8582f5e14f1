/*
 * Describes pop-up menu items to screen readers, with a press that is queued instead of run inside
 * the reader's call. Once the factory is installed, Qt offers it objects by class name; it answers
 * for an action that sits in a menu and opens no submenu, and returns null for the rest, which
 * leaves them to other descriptions. The item does not own its action or menu and may outlive
 * both, so it holds them by QPointer and its methods check them before use.
 */
#include "MenuItemAccess.h"

#include "ui/support/AccessibleFactory.h"
#include "ui/support/ReaderActions.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

// Takes the first menu among the objects the action was added to; null when it is in none, such as
// an action only on a tool bar.
QMenu *MenuOf(QAction *action) {
    for (QObject *owner : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner))
            return menu;
    return nullptr;
}

// An item of a pop-up menu as Qt's own item describes it, but with an action
// that returns before the item runs.
class AccessibleMenuItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleMenuItem(QAction *action, QMenu *menu) : action_(action), menu_(menu) {}

    bool isValid() const override { return action_ && menu_; }
    QObject *object() const override { return action_; }
    QWindow *window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(menu_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        // Drops the mnemonic marker, which is no part of the spoken name: "&Copy" gives "Copy".
        if (kind == QAccessible::Name)
            return QString(action_->text()).remove(QLatin1Char('&'));
        if (kind == QAccessible::Accelerator)
            return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect area = menu_->actionGeometry(action_);
        // actionGeometry answers in the menu's own coordinates, while accessibility expects screen
        // coordinates.
        return QRect(menu_->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::Role role() const override {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        // Must come first: the lines below use both pointers, and either may be null by now.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.disabled = !action_->isEnabled();
        state.invisible = !action_->isVisible() || !menu_->isVisible();
        state.focusable = action_->isEnabled();
        state.focused = menu_->activeAction() == action_;
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        // Qt finds the press action through this cast; without it a reader would be offered none.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || action_->isSeparator() || !action_->isEnabled())
            return {};
        return {pressAction()};
    }
    void doAction(const QString &name) override {
        // actionNames is empty for a separator, a disabled item or one whose action or menu is
        // gone, so the second test refuses those and also ensures that menu_ is not null below.
        if (name != pressAction() || !actionNames().contains(name))
            return;
        // A menu's window is the menu itself; the window it belongs to is
        // the one a modal dialog blocks.
        QWidget *owner = menu_->parentWidget() ? menu_->parentWidget() : menu_.data();
        // Captures the QPointer, not a plain pointer, as the action may be deleted before the
        // queued call runs.
        QueueReaderAction(owner, [action = action_] {
            if (action)
                action->trigger();
        });
    }
    QStringList keyBindingsForAction(const QString &name) const override {
        if (name != pressAction() || !isValid() || action_->shortcut().isEmpty())
            return {};
        return {action_->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

// Items that open a submenu keep Qt's own description.
QAccessibleInterface *MenuItemFactory(const QString &className, QObject *object) {
    // This test on the name is what makes the static_cast below valid.
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto *action = static_cast<QAction *>(object);
    QMenu *menu = MenuOf(action);
    if (!menu || action->menu())
        return nullptr;
    return new AccessibleMenuItem(action, menu);
}

} // namespace

void LetMenuItemActionsReturnFirst() { InstallAccessibleFactory(MenuItemFactory); }
