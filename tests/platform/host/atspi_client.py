#!/usr/bin/python3
# A screen reader's view of the calculator through AT-SPI (pyatspi), as
# atspi_test.sh runs it against a real window:
#   atspi_client.py find PID         the application and its frame appear
#   atspi_client.py full PID TREES   the whole walk below; TREES is the folder
#                                    of the committed trees of the layer
#                                    (a11y_first.txt, a11y_2ndf.txt), whose
#                                    keys' names and bounds the readers must see
# Either ends by checking that the program (PID) still has one thread.
# "full" finds the frame, the three menus and their items, the answer and
# the editor; the keys of both layers by their spoken names, pressing
# "second function" between them, with their extents in window pixels at
# the program's scale ($VAZUVEVO2_SCALE); presses 7, multiply, 6 and evaluate by their actions and reads
# 42 with a text-changed event (and the editor's insertions and caret
# moves, the keys' name changes); on X11 the keys' screen extents follow
# the window as it moves, and F6 moves the focus to the keys with focus
# events; opens About through the Help menu and
# closes it (window create and destroy); then File > Exit, whose failed
# save shows an alert with its text, closed by its OK button.
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP = "vazuvevo2"
FRAME = "DolmCalculator2"
MENUS = {"File": ["Exit"], "Edit": ["Clear", "Cut", "Copy", "Paste", "AnsCopy"], "Help": ["Web", "About", "Manual"]}
SCALE = int(os.environ.get("VAZUVEVO2_SCALE", "2"))   # the scale the program was started at

events = []


def fail(message):
    print("atspi_client: " + message, file=sys.stderr)
    sys.exit(1)


def on_event(event):
    try:
        events.append((event.type, event.source.name if event.source else "", event.source.getRoleName() if event.source else "", event.any_data))
    except Exception:   # a source gone already
        events.append((event.type, "", "", None))


def pump(seconds, until):
    """Runs the main context (events come through it) until until() is true."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.pending():
            context.iteration(False)
        value = until()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def fresh(node):
    node.clearCache()
    return node


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP:
            return app
    return None


def children(node, role=None, name=None):
    out = []
    for c in fresh(node):
        if c is None:
            continue
        if role is not None and c.getRole() != role:
            continue
        if name is not None and c.name != name:
            continue
        out.append(c)
    return out


def descendants(node, role=None, name=None):
    found = []
    for c in children(node):
        if (role is None or c.getRole() == role) and (name is None or c.name == name):
            found.append(c)
        found.extend(descendants(c, role, name))
    return found


def one(nodes, what):
    if len(nodes) != 1:
        fail("%s: found %d" % (what, len(nodes)))
    return nodes[0]


def action(node, name):
    a = node.queryAction()
    for i in range(a.nActions):
        if a.getName(i) == name:
            if not a.doAction(i):
                fail("%s %r refused %s" % (node.getRoleName(), node.name, name))
            return
    fail("%s %r has no action %s" % (node.getRoleName(), node.name, name))


def text_of(node):
    t = fresh(node).queryText()
    return t.getText(0, -1)


def committed_keys(path):
    """The keys of the layer's committed tree: name -> (x, y, w, h) in device units."""
    keys = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r'^      (push|toggle) button "((?:[^"\\]|\\.)*)" .*bounds=(-?\d+),(-?\d+),(\d+),(\d+)', line)
        if m:
            keys[m.group(2).replace('\\"', '"').replace("\\\\", "\\")] = tuple(int(v) for v in m.group(3, 4, 5, 6))
    if len(keys) != 42:
        fail("%s holds %d keys" % (path, len(keys)))
    return keys


def keyboard_of(frame):
    return one([p for p in descendants(frame, pyatspi.ROLE_PANEL, "keyboard")], "the keyboard panel")


def check_layer(frame, expected, layer):
    keyboard = keyboard_of(frame)
    names = {}
    for k in children(keyboard):
        names[k.name] = k
    if set(names) != set(expected):
        fail("layer %d: keys %s, expected %s" % (layer, sorted(names), sorted(expected)))
    for name, (x, y, w, h) in expected.items():
        e = names[name].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        got = (e.x, e.y, e.width, e.height)
        if got != (x * SCALE, y * SCALE, w * SCALE, h * SCALE):
            fail("layer %d: %r has extents %s, expected %s at scale %d" % (layer, name, got, (x, y, w, h), SCALE))
    return names


def wait_layer(frame, expected, layer):
    def done():
        names = {k.name for k in children(keyboard_of(frame))}
        return names == set(expected)
    if not pump(10, done):
        fail("the keys never showed layer %d" % layer)
    return check_layer(frame, expected, layer)


def run_item(frame, menu, item):
    """Opens the menu and presses its item once it shows, by their actions."""
    m = one(descendants(frame, pyatspi.ROLE_MENU, menu), "menu " + menu)
    action(m, "open")
    i = one(children(m, pyatspi.ROLE_MENU_ITEM, item), "item " + item)
    if not pump(5, lambda: fresh(i).getState().contains(pyatspi.STATE_SHOWING)):
        fail("menu %s opened without showing %s" % (menu, item))
    action(i, "press")


def check_one_thread():
    for line in open("/proc/%s/status" % sys.argv[2]):
        if line.startswith("Threads:") and line.split()[1] != "1":
            fail("the program runs %s threads" % line.split()[1])


def main():
    pyatspi.Registry.registerEventListener(on_event, "object:text-changed", "object:text-caret-moved",
                                           "object:property-change:accessible-name", "window:create",
                                           "window:destroy", "window:activate", "object:state-changed:focused")
    app = pump(20, find_app)
    if not app:
        fail("no application named %s on the accessibility bus" % APP)
    frame = pump(10, lambda: (children(app, pyatspi.ROLE_FRAME, FRAME) or [None])[0])
    if not frame:
        fail("no frame named %s" % FRAME)
    print("found the application and its frame")
    if sys.argv[1] == "find":
        check_one_thread()
        return

    trees = sys.argv[3]
    for menu, items in MENUS.items():
        m = one(descendants(frame, pyatspi.ROLE_MENU, menu), "menu " + menu)
        got = [i.name for i in children(m, pyatspi.ROLE_MENU_ITEM)]
        if got != items:
            fail("menu %s has items %s, expected %s" % (menu, got, items))
    answer = one(descendants(frame, pyatspi.ROLE_STATUS_BAR, "answer"), "the answer")
    editor = one(descendants(frame, pyatspi.ROLE_TEXT), "the editor")
    if not fresh(editor).getState().contains(pyatspi.STATE_EDITABLE):
        fail("the editor is not editable")
    print("found the menus, the answer and the editor")

    first = committed_keys(trees + "/a11y_first.txt")
    second = committed_keys(trees + "/a11y_2ndf.txt")
    keys = check_layer(frame, first, 0)
    action(keys["second function"], "press")
    keys = wait_layer(frame, second, 1)
    if not fresh(keys["second function"]).getState().contains(pyatspi.STATE_CHECKED):
        fail("second function is not shown latched")
    action(keys["second function"], "press")
    keys = wait_layer(frame, first, 0)
    print("found the 42 keys of both layers")

    for name in ["7", "multiply", "6", "evaluate"]:
        action(keys[name], "press")
        pump(0.2, lambda: False)
    if pump(10, lambda: text_of(answer) == "42") is None:
        fail("the answer reads %r, not 42" % text_of(answer))
    if not pump(5, lambda: any(t.startswith("object:text-changed") and n == "answer" for t, n, r, d in events)):
        fail("no text-changed from the answer: %s" % events)
    if fresh(editor).queryText().getText(0, -1) != "7*6":
        fail("the editor reads %r" % text_of(editor))
    for kind in ["object:text-changed:insert", "object:text-caret-moved"]:
        if not any(t == kind and r == "text" for t, n, r, d in events):
            fail("no %s from the editor: %s" % (kind, events))
    if not any(t == "object:property-change:accessible-name" and r == "push button" for t, n, r, d in events):
        fail("the keys' names changed with no name change: %s" % events)
    print("pressed 7 * 6 = and read 42; the editor said what it took")

    if os.environ.get("VAZUVEVO2_HOST") == "x11":
        # Moved on the screen, the window's keys keep their window extents
        # and their screen extents follow the window.
        subprocess.run(["xdotool", "search", "--name", FRAME, "windowmove", "--sync", "100", "50"], check=True)
        x, y, w, h = first["7"]
        want = (100 + x * SCALE, 50 + y * SCALE, w * SCALE, h * SCALE)
        def screen_extents():
            e = fresh(keys["7"]).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return (e.x, e.y, e.width, e.height)
        if not pump(5, lambda: screen_extents() == want):
            fail("on the screen 7 is at %s, expected %s" % (screen_extents(), want))
        check_layer(frame, first, 0)
        print("the keys' screen extents follow the window")

        # F6 moves the focus from the editor to the keyboard's keys.
        del events[:]
        subprocess.run(["xdotool", "search", "--name", FRAME, "windowfocus", "--sync", "key", "F6"], check=True)
        if not pump(10, lambda: any(t == "object:state-changed:focused" and r.endswith("button") for t, n, r, d in events)):
            fail("no focus event from a key after F6: %s" % events)
        if not any(t == "object:state-changed:focused" and r == "text" for t, n, r, d in events):
            fail("no focus event from the editor losing it: %s" % events)
        subprocess.run(["xdotool", "search", "--name", FRAME, "windowfocus", "--sync", "key", "Escape"], check=True)
        pump(10, lambda: fresh(editor).getState().contains(pyatspi.STATE_FOCUSED))
        print("F6 moved the focus to the keys, and readers were told")

    run_item(frame, "Help", "About")
    dialog = pump(10, lambda: (children(app, pyatspi.ROLE_DIALOG) or [None])[0])
    if not dialog:
        fail("About did not open")
    if not dialog.name.startswith("About"):
        fail("the dialog is named %r" % dialog.name)
    labels = [l.name for l in descendants(dialog, pyatspi.ROLE_LABEL)]
    if not any("Version" in l for l in labels):
        fail("About holds %s" % labels)
    if not pump(5, lambda: any(t == "window:create" and n == dialog.name for t, n, r, d in events)):
        fail("no window:create for About: %s" % events)
    action(dialog, "close")
    if not pump(10, lambda: not children(app, pyatspi.ROLE_DIALOG)):
        fail("About did not close")
    if not pump(5, lambda: any(t == "window:destroy" for t, n, r, d in events)):
        fail("no window:destroy for About")
    print("opened and closed About")

    run_item(frame, "File", "Exit")
    alert = pump(10, lambda: (children(app, pyatspi.ROLE_ALERT) or [None])[0])
    if not alert:
        fail("no alert after the failed save")
    text = alert.description
    if not text.startswith("could not save the registry file "):
        fail("the alert says %r" % text)
    one(descendants(alert, pyatspi.ROLE_LABEL, text), "the alert's text")
    ok = one(descendants(alert, pyatspi.ROLE_PUSH_BUTTON, "OK"), "the alert's OK")
    print("found the alert: " + text)
    check_one_thread()
    action(ok, "press")


if __name__ == "__main__":
    main()
