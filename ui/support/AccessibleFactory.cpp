/*
 * Remembers the factories already handed to Qt in a list that lives between calls, so that each is
 * registered once.
 */
#include "AccessibleFactory.h"

#include <algorithm>
#include <vector>

void InstallAccessibleFactory(QAccessible::InterfaceFactory factory) {
    static std::vector<QAccessible::InterfaceFactory> installed;
    if (std::find(installed.begin(), installed.end(), factory) != installed.end())
        return;
    installed.push_back(factory);
    QAccessible::installFactory(factory);
}
