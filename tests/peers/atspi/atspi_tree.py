#!/usr/bin/env python3
"""atspi_tree.py APPLICATION [SECONDS]

Prints the accessibility tree of the running application named APPLICATION, as a screen reader reads it over
AT-SPI: one line per object, indented by depth, with its role, its name and, for objects with a text
interface, their text (newlines written as \\n).  Waits up to SECONDS (default 60) for the application to
appear on the accessibility bus.  Exits 1 when it never does.
"""

import sys
import time

import pyatspi

MAX_NODES = 5000
MAX_TEXT = 4000


def object_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    count = min(text.characterCount, MAX_TEXT)
    return text.getText(0, count)


def dump(node, depth, out, seen):
    if node is None or len(seen) >= MAX_NODES:
        return
    seen.add(len(seen))
    line = "  " * depth + "[%s] %s" % (node.getRoleName(), node.name or "")
    content = object_text(node)
    if content:
        line += " | text: " + content.replace("\n", "\\n")
    out.append(line)
    for index in range(node.childCount):
        try:
            dump(node.getChildAtIndex(index), depth + 1, out, seen)
        except Exception as error:  # a child that went away between the count and the read
            out.append("  " * (depth + 1) + "[gone] %s" % error)


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def main():
    name = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    app = find_application(name, seconds)
    if app is None:
        print("no application named %r on the accessibility bus" % name, file=sys.stderr)
        return 1
    out = []
    dump(app, 0, out, set())
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
