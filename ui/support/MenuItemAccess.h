#pragma once

// A screen reader's action on a menu item triggers the item after the
// action has returned. Qt's own menu items trigger at once, so that an item
// that opens a dialog held the reader's call, and with it the reader, until
// the dialog closed. Keys and the mouse trigger items as before, so that a
// key typed ahead still reaches the dialog the item opens.
void LetMenuItemActionsReturnFirst();
