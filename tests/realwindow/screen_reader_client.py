#!/usr/bin/python3
"""A screen reader's client of the running editor, over AT-SPI.

Reads the editor's tree as a reader walks it, hears the events a reader
speaks from while real X keys (xdotool) move the focus, acts through the
actions a reader offers, and saves the scene through the menus. Every wait
is bounded; a failed check prints one FAIL line naming its step, with the
last events heard, and exits 1.

Run by screen_reader_test.sh, which starts the editor on the accessibility
bus and then checks the bytes of the file saved here.
"""

import argparse
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

SLOTS = 30
OUTPUTS = 8
LEVEL_OUTPUTS = (3, 4)

step = "starting"
heard = []  # every event heard, as Heard records, oldest first


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


class Heard:
    """One event, with what its source said when it was heard: a later
    change must not rewrite what was heard earlier."""

    def __init__(self, event):
        self.type = event.type
        self.detail1 = event.detail1
        self.name = quietly(lambda: event.source.name, "?")
        self.description = quietly(lambda: event.source.description, "?")

    def __str__(self):
        return f"{self.type} {self.name!r} detail1={self.detail1} description={self.description!r}"


def quietly(read, fallback):
    try:
        return read()
    except Exception:  # an object gone by the time its event is read
        return fallback


EVENT_TYPES = (
    "focus:",
    "object:state-changed:focused",
    "object:state-changed:checked",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "window:activate",
)


def listen():
    for event_type in EVENT_TYPES:
        pyatspi.Registry.registerEventListener(lambda event: heard.append(Heard(event)), event_type)


def pump():
    """Delivers the events that have arrived; AT-SPI delivers them only
    while the client's main loop runs."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_until(seconds, check, what, waiting="waiting for"):
    """Polls check until it returns something true, pumping events between
    tries; a read that fails counts as not yet, since the tree changes under
    the reader. Fails with what was awaited (text, or a function that
    tells it at the time) and the last failed read."""
    deadline = time.monotonic() + seconds
    last_error = None
    while True:
        pump()
        try:
            result = check()
            if result:
                return result
        except Failure:
            raise
        except Exception as error:  # the object went or the bus was busy: try again
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last read failed: {last_error})" if last_error else ""
            fail(f"gave up after {seconds} s {waiting} {what() if callable(what) else what}{detail}")
        time.sleep(0.02)


def heard_since(mark, matches):
    return next((event for event in heard[mark:] if matches(event)), None)


def wait_to_hear(mark, seconds, matches, what):
    return wait_until(seconds, lambda: heard_since(mark, matches), what, waiting="waiting to hear")


def fresh(accessible):
    """Drops what the client library keeps of the object, so that the next
    read asks the editor."""
    accessible.clear_cache()
    return accessible


def states_of(accessible):
    return {pyatspi.stateToString(state) for state in fresh(accessible).getState().getStates()}


def actions_of(accessible):
    action = accessible.queryAction()
    return [action.getName(index) for index in range(action.nActions)]


def do_action(accessible, name):
    actions = actions_of(accessible)
    if name not in actions:
        fail(f"{accessible.name!r} has no action {name!r}, only {actions}")
    start = time.monotonic()
    try:
        done = accessible.queryAction().doAction(actions.index(name))
    except GLib.Error as error:
        fail(f"the action {name!r} of {accessible.name!r} was not answered: {error}")
    if not done:
        fail(f"the editor refused the action {name!r} of {accessible.name!r}")
    # A reader's call must come back before any dialog the action opens.
    took = time.monotonic() - start
    if took > 2:
        fail(f"the action {name!r} of {accessible.name!r} took {took:.1f} s to return")


def key(window, keys):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "--delay", "50", *keys.split()], check=True, timeout=10)


def walk(root):
    """Every object under root, depth first."""
    found = []
    pending = [root]
    while pending:
        accessible = pending.pop()
        found.append(accessible)
        children = [accessible.getChildAtIndex(index) for index in range(accessible.childCount)]
        pending.extend(child for child in reversed(children) if child is not None)
    return found


def find_in(objects, role, name):
    return next((o for o in objects if o.getRole() == role and o.name == name), None)


def spot_name(output, slot, state="off"):
    return f"Output {output}, slot {slot:02d}: {state}"


class Editor:
    def __init__(self, pid, window):
        self.pid = pid
        self.window = window
        self.app = None
        self.frame = None
        self.objects = []
        self.spots = {}  # (output, slot): cell
        self.ruler = {}  # slot: cell
        self.status = None

    def find_application(self):
        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.get_process_id() == self.pid:
                    return app
            return None

        self.app = wait_until(20, application, f"the editor (process {self.pid}) on the accessibility bus")
        if self.app.getRole() != pyatspi.ROLE_APPLICATION:
            fail(f"the editor's root is a {self.app.getRoleName()}, not an application")

    def find_main_window(self):
        def main_window():
            for index in range(self.app.childCount):
                child = self.app.getChildAtIndex(index)
                if child is not None and child.getRole() == pyatspi.ROLE_FRAME:
                    return child
            return None

        self.frame = wait_until(10, main_window, "a frame among the editor's windows")
        if not self.frame.name.startswith("Kelvra Scene Editor v"):
            fail(f"the main window is named {self.frame.name!r}")

    def read_tree(self):
        """Walks the window until its grid is all there: the tree may still
        be growing when the window has just appeared."""

        def whole_grid():
            self.objects = walk(self.frame)
            cells = [o for o in self.objects if o.getRole() == pyatspi.ROLE_TABLE_CELL]
            return len(cells) >= OUTPUTS * SLOTS + SLOTS

        wait_until(20, whole_grid, "the grid's 240 cells and the ruler's 30 in the tree")
        cells = {o.name: o for o in self.objects if o.getRole() == pyatspi.ROLE_TABLE_CELL}
        for output in range(1, OUTPUTS + 1):
            for slot in range(1, SLOTS + 1):
                cell = cells.get(spot_name(output, slot))
                if cell is None:
                    fail(f"no cell named {spot_name(output, slot)!r} in a blank scene; "
                         f"cells read: {sorted(cells)[:3]}...")
                self.spots[(output, slot)] = cell
        for slot in range(1, SLOTS + 1):
            label = cells.get(f"Slot {slot:02d}")
            if label is None:
                fail(f"no ruler cell named 'Slot {slot:02d}'")
            self.ruler[slot] = label
        self.status = next((o for o in self.objects
                            if o.getRole() == pyatspi.ROLE_LABEL and o.name.startswith("Current file: ")), None)
        if self.status is None:
            fail("no label named 'Current file: ...' in the status bar")

    def get(self, role, name):
        found = find_in(self.objects, role, name)
        if found is None:
            fail(f"no {role_name(role)} named {name!r} in the main window")
        return found

    def spot(self, output, slot):
        """The spot by its place: its name changes with its state."""
        return self.spots[(output, slot)]

    def dialogs(self):
        found = []
        for index in range(fresh(self.app).childCount):
            child = self.app.getChildAtIndex(index)
            if child is not None and child.getRole() == pyatspi.ROLE_DIALOG:
                found.append(child)
        return found

    def dialog_named(self, name):
        return next((d for d in self.dialogs() if d.name == name), None)

    def round_trip(self):
        """A call the editor answers itself: once it has answered, the
        editor has also taken in the listeners registered before it."""
        self.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def role_name(role):
    return {
        pyatspi.ROLE_TABLE_CELL: "cell",
        pyatspi.ROLE_PUSH_BUTTON: "push button",
        pyatspi.ROLE_MENU_ITEM: "menu item",
        pyatspi.ROLE_MENU_BAR: "menu bar",
        pyatspi.ROLE_SLIDER: "slider",
        pyatspi.ROLE_LABEL: "label",
        pyatspi.ROLE_DIALOG: "dialog",
    }.get(role, str(role))


def expect(condition, message):
    if not condition:
        fail(message)


def expect_states(accessible, present, absent=()):
    states = states_of(accessible)
    missing = [state for state in present if state not in states]
    extra = [state for state in absent if state in states]
    if missing or extra:
        fail(f"{accessible.name!r} has states {sorted(states)}: lacks {missing}, should not have {extra}")


def check_tree(editor):
    global step
    step = "the grid's cells"
    checkable_anywhere = False
    for (output, slot), cell in editor.spots.items():
        level = output in LEVEL_OUTPUTS
        name = spot_name(output, slot)
        actions = actions_of(cell)
        wanted = ["Press"] if level else ["Toggle"]
        expect(actions == wanted, f"{name!r} offers {actions}, not {wanted}")
        states = states_of(cell)
        expect("focusable" in states, f"{name!r} is not focusable: {sorted(states)}")
        expect("checked" not in states, f"{name!r} is checked in a blank scene: {sorted(states)}")
        if level:
            expect("checkable" not in states, f"{name!r}, a level spot, is checkable")
        checkable_anywhere |= "checkable" in states
    # Qt 6.4's AT-SPI bridge sends no checkable state for any widget, not
    # even a check box; where the bridge sends it, every switch spot must.
    if checkable_anywhere:
        for (output, slot), cell in editor.spots.items():
            if output not in LEVEL_OUTPUTS:
                expect_states(cell, ["checkable"])
    else:
        print(f"note: the toolkit's bridge ({editor.app.toolkitName} {editor.app.toolkitVersion}) "
              "sends no checkable state; the switch spots are told apart by Toggle and checked")

    step = "the grid's layout"
    # A reader that follows the pointer, or tells where a cell is, finds
    # each name at its place: rows top to bottom, slots left to right, and
    # each ruler label over its slot's column.
    boxes = {place: cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS) for place, cell in editor.spots.items()}
    # The spots are one table, named after the second, with the outputs as
    # its rows and the ruler's slots as its columns.
    table = fresh(editor.spot(1, 1)).parent
    expect(table is not None and table.name == "Spots, second 1" and table.getRole() == pyatspi.ROLE_TABLE,
           f"{spot_name(1, 1)!r} lies in {table.name if table else None!r}, not the table 'Spots, second 1'")
    cells = table.queryTable()
    expect(cells.nRows == OUTPUTS and cells.nColumns == SLOTS,
           f"the table has {cells.nRows} rows and {cells.nColumns} columns")
    for output in range(1, OUTPUTS + 1):
        expect(cells.getRowDescription(output - 1) == f"Output {output}",
               f"row {output} is described as {cells.getRowDescription(output - 1)!r}")
        header = cells.getRowHeader(output - 1)
        expect(header is not None and header.name == f"Output {output}",
               f"row {output}'s header is {header.name if header else None!r}, not 'Output {output}'")
        expect(cells.getAccessibleAt(output - 1, 4).name == spot_name(output, 5),
               f"the table's cell at output {output}, slot 5 is {cells.getAccessibleAt(output - 1, 4).name!r}")
        for slot in range(1, SLOTS + 1):
            box = boxes[(output, slot)]
            expect(box.width > 0 and box.height > 0, f"{spot_name(output, slot)!r} has no size on screen: {box}")
            expect(box.x == boxes[(1, slot)].x, f"{spot_name(output, slot)!r} is not under slot {slot} of output 1")
            expect(box.y == boxes[(output, 1)].y, f"{spot_name(output, slot)!r} is not beside slot 1 of its output")
    for slot in range(1, SLOTS + 1):
        header = cells.getColumnHeader(slot - 1)
        expect(header is not None and header.name == editor.ruler[slot].name,
               f"slot {slot}'s column header is {header.name if header else None!r}, "
               f"not {editor.ruler[slot].name!r}")
    for slot in range(2, SLOTS + 1):
        expect(boxes[(1, slot)].x > boxes[(1, slot - 1)].x, f"slot {slot} does not lie right of slot {slot - 1}")
    for output in range(2, OUTPUTS + 1):
        expect(boxes[(output, 1)].y > boxes[(output - 1, 1)].y,
               f"output {output} does not lie below output {output - 1}")
    for slot, label in editor.ruler.items():
        box = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        middle = box.x + box.width // 2
        column = boxes[(1, slot)]
        expect(column.x <= middle < column.x + column.width and box.y < column.y,
               f"the ruler's 'Slot {slot:02d}' at {box} is not over slot {slot}'s column at {column}")

    step = "the ruler's labels"
    for slot, label in editor.ruler.items():
        expect(actions_of(label) == ["Mark end of scene"],
               f"'Slot {slot:02d}' offers {actions_of(label)}, not ['Mark end of scene']")
        expect_states(label, ["focusable"], ["checked"])

    step = "the buttons and the second display"
    for name in ("<< Previous", "Next >>"):
        button = editor.get(pyatspi.ROLE_PUSH_BUTTON, name)
        expect("Press" in actions_of(button), f"{name!r} offers {actions_of(button)}, no Press")
        expect_states(button, ["focusable", "enabled"])
        description = fresh(button).description
        expect(description == "Second 1. F6: spot grid", f"{name!r} is described as {description!r}")
    editor.get(pyatspi.ROLE_LABEL, "Second 1")
    expect(fresh(editor.status).name == "Current file: none", f"the status bar reads {editor.status.name!r}")

    step = "the overview"
    overview = editor.get(pyatspi.ROLE_SLIDER, "Scene overview")
    expect_states(overview, ["focusable"])
    value = overview.queryValue()
    expect((value.currentValue, value.minimumValue) == (1, 1),
           f"the overview's value is {value.currentValue} from {value.minimumValue}, not 1 from 1")
    expect(value.maximumValue >= 1, f"the overview's maximum is {value.maximumValue}")

    step = "the menus"
    bar = editor.get(pyatspi.ROLE_MENU_BAR, "Menu bar")
    titles = [bar.getChildAtIndex(index).name for index in range(bar.childCount)]
    expect(titles == ["File", "Edit", "Timing", "Help"], f"the menu bar holds {titles}")
    for title in titles:
        expect(actions_of(editor.get(pyatspi.ROLE_MENU_ITEM, title)) == ["ShowMenu"],
               f"the {title} menu does not offer ShowMenu alone")
    for item in ("Load...", "Save", "Save As...", "New", "Exit", "Go to Second...", "About"):
        menu_item = editor.get(pyatspi.ROLE_MENU_ITEM, item)
        expect(actions_of(menu_item) == ["Press"], f"the menu item {item!r} offers {actions_of(menu_item)}")
        expect_states(menu_item, ["enabled"])


def focused_now():
    """The object that last said it took the focus."""
    taken = [e for e in heard if e.type == "object:state-changed:focused" and e.detail1 == 1]
    return taken[-1] if taken else None


def last_focused_name():
    taken = focused_now()
    return taken.name if taken else "none"


def move_focus(editor, keys, expected_name):
    mark = len(heard)
    key(editor.window, keys)
    wait_to_hear(mark, 10,
                 lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1 and e.name == expected_name,
                 lambda: f"the focus moving to {expected_name!r} on {keys}; last focused: {last_focused_name()}")
    wait_to_hear(mark, 5, lambda e: e.type == "focus:" and e.name == expected_name,
                 f"a 'focus:' event for {expected_name!r} on {keys}")
    # Nothing else may take the focus meanwhile.
    wait_until(2, lambda: focused_now().name == expected_name,
               lambda: f"the focus staying on {expected_name!r}; it moved to {last_focused_name()}")


def hear_switch(mark, cell_was, cell_now, checked):
    wait_to_hear(mark, 10,
                 lambda e: e.type == "object:property-change:accessible-name" and e.name == cell_now,
                 f"the name of {cell_was!r} changing to {cell_now!r}")
    wait_to_hear(mark, 10,
                 lambda e: e.type == "object:state-changed:checked" and e.detail1 == int(checked)
                 and e.name == cell_now,
                 f"the checked state of {cell_now!r} turning {'on' if checked else 'off'}")


def check_focus_and_keys(editor):
    global step
    step = "the focus under F6 and the arrows"
    move_focus(editor, "F6", spot_name(1, 1))
    expect_states(editor.spot(1, 1), ["focused"])
    move_focus(editor, "Right", spot_name(1, 2))
    expect_states(editor.spot(1, 2), ["focused"])
    expect_states(editor.spot(1, 1), [], ["focused"])

    step = "Space on the focused spot"
    cell = editor.spot(1, 2)
    mark = len(heard)
    key(editor.window, "space")
    hear_switch(mark, spot_name(1, 2), spot_name(1, 2, "on"), True)
    expect(fresh(cell).name == spot_name(1, 2, "on"), f"the spot reads {cell.name!r} after Space")
    expect_states(cell, ["checked", "focused"])


def check_actions(editor):
    global step
    step = "Toggle through AT-SPI"
    for output, slot in ((1, 3), (6, 30)):
        cell = editor.spot(output, slot)
        mark = len(heard)
        do_action(cell, "Toggle")
        hear_switch(mark, spot_name(output, slot), spot_name(output, slot, "on"), True)
        expect(fresh(cell).name == spot_name(output, slot, "on"), f"the spot reads {cell.name!r} after Toggle")
        expect_states(cell, ["checked"])

    step = "Toggle twice"
    cell = editor.spot(2, 5)
    for checked in (True, False):
        mark = len(heard)
        do_action(cell, "Toggle")
        hear_switch(mark, spot_name(2, 5, "off" if checked else "on"), spot_name(2, 5, "on" if checked else "off"),
                    checked)
    expect_states(cell, [], ["checked"])

    step = "Press on a level spot"
    cell = editor.spot(3, 2)
    do_action(cell, "Press")
    title = "Level of output 3, slot 02"
    wait_until(10, lambda: editor.dialog_named(title), f"the dialog {title!r} after Press")
    key(dialog_x_window(editor, title), "Escape")
    wait_until(10, lambda: editor.dialog_named(title) is None, f"the dialog {title!r} closing on Escape")
    expect(fresh(cell).name == spot_name(3, 2), f"the level spot reads {cell.name!r} after Escape")


def check_step_heard(editor):
    global step
    step = "Tab back to the buttons"
    move_focus(editor, "Tab", "<< Previous")

    step = "Page Down on the focused button"
    previous = editor.get(pyatspi.ROLE_PUSH_BUTTON, "<< Previous")
    mark = len(heard)
    key(editor.window, "Page_Down")
    wait_to_hear(mark, 10,
                 lambda e: e.type == "object:property-change:accessible-description" and e.name == "<< Previous"
                 and e.description == "Second 2. F6: spot grid",
                 "the focused button's description changing to 'Second 2. F6: spot grid'")
    expect(last_focused_name() == "<< Previous", f"the focus moved to {last_focused_name()!r} on Page Down")
    expect(fresh(previous).description == "Second 2. F6: spot grid",
           f"'<< Previous' is described as {previous.description!r}")
    wait_to_hear(mark, 10, lambda e: e.type == "object:property-change:accessible-name" and e.name == "Second 2",
                 "the second display's name changing to 'Second 2'")
    overview = editor.get(pyatspi.ROLE_SLIDER, "Scene overview")
    wait_to_hear(mark, 10,
                 lambda e: e.type == "object:property-change:accessible-value" and e.name == "Scene overview",
                 "the overview's value changing")
    expect(overview.queryValue().currentValue == 2, f"the overview's value is {overview.queryValue().currentValue}")
    # The spots now tell second 2, which is blank; a reader hears the change.
    for output, slot in ((1, 2), (1, 3), (6, 30)):
        hear_switch(mark, spot_name(output, slot, "on"), spot_name(output, slot), False)
        cell = editor.spot(output, slot)
        expect(fresh(cell).name == spot_name(output, slot), f"the spot reads {cell.name!r} in second 2")
        expect_states(cell, [], ["checked"])

    step = "Toggle and the ruler's mark in second 2"
    mark = len(heard)
    do_action(editor.spot(8, 1), "Toggle")
    hear_switch(mark, spot_name(8, 1), spot_name(8, 1, "on"), True)
    label = editor.ruler[5]
    mark = len(heard)
    do_action(label, "Mark end of scene")
    wait_to_hear(mark, 10,
                 lambda e: e.type == "object:state-changed:checked" and e.detail1 == 1
                 and e.name == "Slot 05, end of scene",
                 "the ruler's 'Slot 05' turning checked as 'Slot 05, end of scene'")
    expect(fresh(label).name == "Slot 05, end of scene", f"the ruler's label reads {label.name!r}")
    expect_states(label, ["checked"])

    step = "the overview's value back to second 1"
    mark = len(heard)
    overview.queryValue().currentValue = 1
    wait_to_hear(mark, 10,
                 lambda e: e.type == "object:property-change:accessible-description" and e.name == "<< Previous"
                 and e.description == "Second 1. F6: spot grid",
                 "the button's description back at 'Second 1. F6: spot grid'")
    for output, slot in ((1, 2), (1, 3), (6, 30)):
        hear_switch(mark, spot_name(output, slot), spot_name(output, slot, "on"), True)
    expect(overview.queryValue().currentValue == 1, f"the overview's value is {overview.queryValue().currentValue}")
    expect(fresh(label).name == "Slot 05", f"the ruler's label reads {label.name!r} in second 1")
    expect_states(label, [], ["checked"])


def dialog_x_window(editor, what):
    """The editor's one visible X window besides its main window."""

    def search():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(editor.pid)],
                               capture_output=True, text=True, timeout=10)
        others = [window for window in found.stdout.split() if window != editor.window]
        return others[0] if len(others) == 1 else None

    return wait_until(10, search, f"the X window of {what}, alone beside the main window")


class AsyncAction:
    """An AT-SPI action called without waiting for its answer, so that a
    menu item that held the call while its dialog is open is caught by the
    check on the answer instead of stalling the client that must fill the
    dialog."""

    def __init__(self, accessible, name):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        self.answer = None
        self.answered_at = None
        index = actions_of(accessible).index(name)
        self.bus.call(accessible.app.bus_name, accessible.path, "org.a11y.atspi.Action", "DoAction",
                      GLib.Variant("(i)", (index,)), GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE,
                      120_000, None, self._answered)

    def _answered(self, bus, result):
        try:
            self.answer = bus.call_finish(result).unpack()[0]
        except GLib.Error as error:
            self.answer = error
        self.answered_at = time.monotonic()


def save_through_menus(editor, path):
    global step
    step = "File > Save As... through AT-SPI"
    call = AsyncAction(editor.get(pyatspi.ROLE_MENU_ITEM, "Save As..."), "Press")
    wait_until(15, lambda: editor.dialog_named("Save As"), "the Save As dialog after its menu item's Press")
    dialog_window = dialog_x_window(editor, "Save As")
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog_window], check=True, timeout=10)
    wait_until(10, lambda: last_focused_name() == "File name:",
               lambda: f"the focus in the dialog's 'File name:' field; last focused: {last_focused_name()}")
    answered_while_open = call.answer is not None
    key(dialog_window, "ctrl+a")
    subprocess.run(["xdotool", "type", "--delay", "10", path], check=True, timeout=60)
    key(dialog_window, "Return")
    wait_until(15, lambda: editor.dialog_named("Save As") is None, "the Save As dialog closing on Enter")
    wait_until(15, lambda: os.path.exists(path), f"a file at {path}")
    wait_until(15, lambda: call.answer is not None, "the answer to Save As's Press")
    if isinstance(call.answer, Exception):
        fail(f"Save As's Press failed: {call.answer}")
    if not answered_while_open:
        fail("Save As's Press was answered only once its dialog had closed: a reader waited on the dialog")

    step = "the status bar after the save"
    wait_until(10, lambda: fresh(editor.status).name == f"Current file: {path}",
               lambda: f"the status bar reading 'Current file: {path}'; it reads {editor.status.name!r}")


def main():
    global step
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--pid", type=int, required=True, help="the editor's process")
    parser.add_argument("--window", required=True, help="the editor's X window")
    parser.add_argument("--save", required=True, help="where to save the scene")
    args = parser.parse_args()

    editor = Editor(args.pid, args.window)
    try:
        step = "finding the editor"
        editor.find_application()
        editor.find_main_window()
        listen()
        editor.round_trip()
        step = "reading the tree"
        editor.read_tree()
        check_tree(editor)
        check_focus_and_keys(editor)
        check_actions(editor)
        check_step_heard(editor)
        save_through_menus(editor, args.save)
    except Exception as failure:  # a failed AT-SPI call fails its step as a failed check does
        kind = "" if isinstance(failure, Failure) else f"{type(failure).__name__}: "
        print(f"FAIL ({step}): {kind}{failure}", file=sys.stderr)
        print("last events heard:", file=sys.stderr)
        for event in heard[-15:]:
            print(f"  {event}", file=sys.stderr)
        return 1
    print("screen reader client: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
