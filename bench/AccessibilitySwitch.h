#pragma once

// Turns on or off what a screen reader's presence turns on in Qt: the
// accessibility events that widgets send (QAccessible::isActive). Returns
// whether Qt now reports it so.
bool SetAccessibilityActive(bool active);
