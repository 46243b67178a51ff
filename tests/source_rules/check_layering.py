#!/usr/bin/env python3
"""Keeps the floors of the tree one-way: reads every include of the project's own headers and
fails when a lower floor reaches up.

    platform/  the operating system and the runtime; includes nothing of trace, report, hooks, host
    trace/     the trace log; nothing of report, hooks or host
    report/, hooks/, entry_point.cpp   the rest of the library
    host/      the host kit, over the library's public headers
    tools/     the programs, over the kit and the library

The library (platform, trace, report, hooks, the root files) includes nothing of host/ or tools/.

One include form for the project's own headers everywhere: rooted and quoted,
"trace/trace_log.h", with the project root on the include path. Only what is installed keeps
relative includes ("../kez_api.h", "line_format.h"), since consumers compile it from the
installed folders: the headers cmake/install.cmake installs, the kit's headers and sources
(host/), and tests/consumer, which builds against an installed copy.

Usage: check_layering.py [ROOT]   (default: the repository holding this script)
"""
import os
import re
import sys

LIBRARY = {"platform", "trace", "report", "hooks", "."}
# floor -> floors it must not include
FORBIDDEN = {
    "platform": {"trace", "report", "hooks", "host", "tools"},
    "trace": {"report", "hooks", "host", "tools"},
}
for floor in LIBRARY:
    FORBIDDEN.setdefault(floor, set()).update({"host", "tools"})

SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SKIP = {"build", ".git", "tests", "bench", "examples"}
INSTALLED_TREES = ("host/", "tests/consumer/", "trace/internal/")


def floor_of(root, path):
    rel = os.path.relpath(path, root)
    top = rel.split(os.sep)[0]
    return "." if top == rel else top


def resolve(root, including, quote, name):
    """The project file an include names, or None for a system or outside header."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.join(os.path.dirname(including), name))
    candidates.append(os.path.join(root, name))
    for c in candidates:
        c = os.path.normpath(c)
        if os.path.isfile(c) and os.path.commonpath([root, c]) == root:
            return c
    return None


def includes(root, skip):
    """(path, line number, quote, name) of every include in the project's sources, but for the
    top folders in skip."""
    for dirpath, dirnames, filenames in os.walk(root):
        if dirpath == root:
            dirnames[:] = [d for d in dirnames if d not in skip]
        for f in filenames:
            if not SOURCE.search(f):
                continue
            path = os.path.join(dirpath, f)
            with open(path, encoding="utf-8", errors="replace") as src:
                for number, line in enumerate(src, 1):
                    m = INCLUDE.match(line)
                    if m:
                        yield path, number, m.group(1), m.group(2)


def installed_headers(root):
    """The project files cmake/install.cmake installs."""
    with open(os.path.join(root, "cmake", "install.cmake"), encoding="utf-8") as f:
        words = re.findall(r"[\w./-]+\.h\b", f.read())
    return {w for w in words if os.path.isfile(os.path.join(root, w))}


def include_form_faults(root):
    """Includes of the project's own headers that are relative ("../") or angled."""
    keep = installed_headers(root)
    faults = []
    for path, number, quote, name in includes(root, {"build", ".git"}):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        if rel in keep or rel.startswith(INSTALLED_TREES):
            continue
        relative = quote == '"' and name.startswith("../")
        if not relative and not (quote == "<" and resolve(root, path, quote, name)):
            continue
        target = resolve(root, path, quote, name)
        if target is not None:
            faults.append(f'{rel}:{number}: include "{os.path.relpath(target, root)}" rooted and quoted')
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    faults = []
    for path, number, quote, name in includes(root, SKIP):
        here = floor_of(root, path)
        target = resolve(root, path, quote, name)
        if target and floor_of(root, target) in FORBIDDEN.get(here, set()):
            faults.append(f"{os.path.relpath(path, root)}:{number}: {here}/ may not include {os.path.relpath(target, root)}")
    forms = include_form_faults(root)
    for fault in faults + forms:
        print(fault)
    if faults:
        print(f"check_layering: {len(faults)} include(s) reach up a floor", file=sys.stderr)
    if forms:
        print(f"check_layering: {len(forms)} include(s) not in the rooted form", file=sys.stderr)
    if faults or forms:
        return 1
    print("check_layering: every include keeps to its floor and its form")
    return 0


if __name__ == "__main__":
    sys.exit(main())
