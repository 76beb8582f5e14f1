#include "AccessibilitySwitch.h"

#include <QAccessible>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

// QAccessible::setActive only tells Qt's activation observers. The flag that
// QAccessible::isActive reads belongs to the platform's accessibility, which
// a platform sets when a reader is listening and the offscreen platform
// never sets; so it is set here through Qt's platform API. The caller's
// check of the result fails if Qt moves the flag.
bool SetAccessibilityActive(bool active) {
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility *accessibility = integration ? integration->accessibility() : nullptr)
        accessibility->setActive(active);
    return QAccessible::isActive() == active;
}
