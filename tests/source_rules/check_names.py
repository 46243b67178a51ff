#!/usr/bin/env python3
"""Keeps type prefixes out of the names of the host kit and the tools: data members are m_ and
camelCase (m_headCell, not m_uHeadCell), parameters and locals camelCase (line, not pszLine).
clang-tidy's naming check sees only the case, and "uSize" is camelCase to it.

Allowed are only the names the library's exported interface fixes: the members and fields
declared in the headers cmake/install.cmake installs (CKezReport, the records), read from
those headers; used, never declared again (a parameter
"pszName" is not a record's field). A field reached through "." or "->" without the m_ prefix
belongs to a structure the kit does not own (a record, a system structure): its own fields are
checked where they are declared.

Usage: check_names.py [ROOT]   (default: the repository holding this script)
"""
import os
import re
import sys

FOLDERS = ("host", "tools")
SOURCE = re.compile(r"\.(cpp|h)$")
# One- to four-letter type marks: b bool, by byte, c/ch char, dw/w words, e enum, f float,
# fn function, h handle, i/n/l/u/ul/ull/uc/us numbers, o object, p/pp/pv pointers, s/str/sz/psz
# strings, vec vectors, lp/lpsz long pointers.
MARKS = "b|by|c|ch|d|dw|e|f|fn|h|i|l|ll|n|o|p|pp|pv|psz|s|str|sz|u|uc|ul|ull|us|vec|w|lp|lpsz"
MEMBER = re.compile(r"\bm_(?:%s)[A-Z]\w*" % MARKS)
# "by" is left out here: --by is a word of the tools ("byText").
LOCAL_MARKS = "|".join(m for m in MARKS.split("|") if m != "by")
LOCAL = re.compile(r"(?<![\w.>:])(?:%s)[A-Z][a-z0-9]\w*" % LOCAL_MARKS)
# A declared member or field of an installed header: the name, then ";", "[" or "=".
DECLARED = re.compile(r"\b(\w+)\s*(?:\[[^\]]*\]\s*)?[;=\[]")

# Words before a name that use it rather than declare it.
KEYWORDS = {"return", "case", "throw", "else", "delete", "sizeof", "co_return"}

# Comments, then string and character literals ("\nThe" is no name).
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
LITERAL = re.compile(r'R"(\w*)\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')


def blank(match):
    """The matched text with everything but its line breaks blanked, so line numbers hold."""
    return re.sub(r"[^\n]", " ", match.group(0))


def code_of(text):
    return LITERAL.sub(blank, COMMENT.sub(blank, text))


def installed_headers(root):
    with open(os.path.join(root, "cmake", "install.cmake"), encoding="utf-8") as f:
        words = re.findall(r"[\w./-]+\.h\b", f.read())
    return sorted({w for w in words if os.path.isfile(os.path.join(root, w)) and not w.startswith(FOLDERS)})


def interface_names(root):
    """Hungarian names declared as members or fields by the library's installed headers."""
    names = set()
    for header in installed_headers(root):
        with open(os.path.join(root, header), encoding="utf-8") as f:
            code = code_of(f.read())
        for m in DECLARED.finditer(code):
            name = m.group(1)
            if MEMBER.fullmatch(name) or LOCAL.fullmatch(name):
                names.add(name)
    return names


def declares(line, m):
    """Whether the name matched in line is declared there (after a type, before , ; = ) [ or {)
    rather than used."""
    before = re.search(r"(?:\b(\w+)|[*&>])\s*$", line[: m.start()])
    if before is None or before.group(1) in KEYWORDS:
        return False
    return re.match(r"\s*[,;=)\[{]", line[m.end() :]) is not None


def faults_in(path, code, allowed):
    for number, line in enumerate(code.split("\n"), 1):
        for pattern in (MEMBER, LOCAL):
            for m in pattern.finditer(line):
                if m.group(0) not in allowed or declares(line, m):
                    yield f"{path}:{number}: {m.group(0)}"


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    allowed = interface_names(root)
    faults = []
    for folder in FOLDERS:
        for dirpath, _, filenames in os.walk(os.path.join(root, folder)):
            for f in sorted(filenames):
                if not SOURCE.search(f):
                    continue
                path = os.path.join(dirpath, f)
                with open(path, encoding="utf-8", errors="replace") as src:
                    code = code_of(src.read())
                faults.extend(faults_in(os.path.relpath(path, root), code, allowed))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_names: {len(faults)} name(s) with a type prefix in host/ or tools/", file=sys.stderr)
        return 1
    print("check_names: no type prefixes in host/ and tools/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
