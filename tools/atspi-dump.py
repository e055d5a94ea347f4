#!/usr/bin/python3
"""Prints the AT-SPI tree that a screen reader sees of one application's windows.

    tools/atspi-dump.py [APP_NAME] [WINDOW_TITLE_REGEX]

Each line: indentation, role, name in quotes, description after "--" when there is one,
states in brackets (focusable, focused, checked ...), and the label relations. Run it on the
desktop's session bus with the accessibility bus up (tools/desktop.sh starts both).
"""
import re
import sys

import pyatspi

STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SENSITIVE: None,
    pyatspi.STATE_EDITABLE: "editable",
    pyatspi.STATE_SELECTED: "selected",
}


def describe(acc):
    role = acc.getRoleName()
    name = acc.name or ""
    desc = acc.description or ""
    states = acc.getState()
    flags = [text for s, text in STATES.items() if text and states.contains(s)]
    if not states.contains(pyatspi.STATE_SENSITIVE):
        flags.append("disabled")
    if not states.contains(pyatspi.STATE_SHOWING):
        flags.append("hidden")
    line = f"{role} \"{name}\""
    if desc:
        line += f" -- {desc}"
    if flags:
        line += " [" + ", ".join(flags) + "]"
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            target = rel.getTarget(0)
            line += f" (labelled by \"{target.name}\")"
    return line


def walk(acc, depth, out):
    try:
        out.append("  " * depth + describe(acc))
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                walk(child, depth + 1, out)
    except Exception as e:  # a window that went away while it was read
        out.append("  " * depth + f"<gone: {e}>")


def main():
    app_name = sys.argv[1] if len(sys.argv) > 1 else "riz-avivaze"
    title = re.compile(sys.argv[2]) if len(sys.argv) > 2 else None
    desktop = pyatspi.Registry.getDesktop(0)
    found = False
    for app in desktop:
        if app is None or app.name != app_name:
            continue
        found = True
        for window in app:
            if window is None or (title and not title.search(window.name or "")):
                continue
            out = []
            walk(window, 0, out)
            print("\n".join(out))
            print()
    if not found:
        print(f"no application named {app_name} on the accessibility bus", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
