#!/usr/bin/env python3
"""kez-cfg run as a user runs it: one configuration file per case, with the output it must
show and the exit code it must give."""
import argparse
import os
import re
import shlex
import subprocess
import sys
import unittest

ARGS = None

CLEAN = "[Log]\ntracelevel=3\nfilter0=+Audio\nfilter1=+Video\n"
MIXED = "[Log]\ntracelevel=3\nfilter0=+Audio\nfilter1=-Net\ncontent0=-Mod\n"

# name, file text (None: no file), arguments after the file, exit code, texts the output
# holds, texts it must not hold.
CASES = [
    ("clean", CLEAN, [], 0,
     ['threshold: 3 (tracelevel="3"): messages of levels 0 to 3 pass',
      "module filter list (filter0 to filter99): 2 entries",
      'filter0 include "Audio"', 'filter1 include "Video"',
      "what contains none of these texts is rejected (the last entry is an include entry)",
      "content filter list (content0 to content99): empty, everything passes", "no warnings"],
     ["warnings:"]),
    ("marker eaten", "[Log]\ntracelevel=2\nfilter0=Net\nfilter1=-Net\n", [], 1,
     ['filter0 exclude "et"  (value "Net")', 'filter1 exclude "Net"',
      'filter0="Net": its first character "N" is not "+" or "-" but is taken as the marker anyway: '
      'exclude entry "et"', "warnings: 1"],
     ['filter1="-Net"']),
    ("one character ends the list", "[Log]\ntracelevel=1\nfilter0=+A1\nfilter1=+\nfilter2=+B2\n", [], 1,
     ["1 entry", 'filter1="+" has one character and counts as missing: the list ends with 1 entry, '
                 "and filter2 in the file is never read"],
     ['"B2"']),
    ("gap hides later keys", "[Log]\ntracelevel=1\nfilter0=+AA\nfilter1=+BB\nfilter3=+DD\nfilter5=+FF\n",
     [], 1,
     ["2 entries", "filter2 is missing, a gap in the numbering: the list ends with 2 entries, "
                   "and filter3 and filter5 in the file are never read"],
     ['"DD"']),
    ("empty value ends the list", "[Log]\ntracelevel=1\ncontent0=-x1\ncontent1=\ncontent2=-x3\n", [], 1,
     ["content1 is empty and counts as missing: the list ends with 1 entry, and content2"], []),
    ("keys above 99", "[Log]\ntracelevel=1\n" + "".join("filter%d=+m%d\n" % (i, i) for i in range(151)), [], 1,
     ["100 entries", 'filter99 include "m99"',
      "filter100, filter101, filter102, filter103, filter104 and 46 more: keys above filter99 are never read"],
     ['"m100"', "gap"]),
    ("long value cut", "[Log]\ntracelevel=1\nfilter0=+" + "a" * 199 + "Z\n", [], 1,
     ['filter0 include "' + "a" * 127 + '"',
      "filter0: the value has 201 characters; only 128 are read, so the entry keeps the 127 after its marker"],
     ["aZ"]),
    ("longest value kept", "[Log]\ntracelevel=1\nfilter0=+" + "b" * 127 + "\n", [], 0,
     ['filter0 include "' + "b" * 127 + '"', "no warnings"], []),
    ("comment after a value", "[Log]\ntracelevel=2 ; info\n; a comment line\nfilter0=+Audio   ; audio only\n", [], 1,
     ['filter0 include "Audio   ; audio only"',
      'filter0="+Audio   ; audio only": a ";" after the value does not start a comment (only a line that '
      'starts with ";" is one), so the entry\'s text is "Audio   ; audio only"',
      'tracelevel="2 ; info" is not a plain decimal number; the library reads it as 2'],
     ["a comment line"]),
    ("no section Log", "[Other]\ntracelevel=5\nfilter0=+Audio\n", [], 1,
     ['threshold: 0 (no tracelevel): only messages of level 0 pass',
      'no key "tracelevel" in section "Log" (or no such section): the threshold is 0',
      "module filter list (filter0 to filter99): empty"], []),
    ("level not a number", "[Log]\ntracelevel=abc\n", [], 1,
     ['tracelevel="abc" is not a plain decimal number; the library reads it as 0'], []),
    ("no file", None, [], 2,
     ["cannot read", "the library uses the threshold 0 and empty filter lists"], ["threshold:"]),

    ("level above threshold", "[Log]\ntracelevel=1\n", ["--test", "Mod", "hi", "--level", "2"], 3,
     ["message: level 2, module \"Mod\", text \"hi\"",
      "level:   2 > threshold 1: dropped before any filter", "delivered: no, stopped by the level"], []),
    ("level at threshold", "[Log]\ntracelevel=1\n", ["--test", "Mod", "hi", "--level", "1"], 0,
     ["level:   1 <= threshold 1: passes", "module:  passes: the list is empty",
      "content: passes: the list is empty", "delivered: yes"], []),
    ("include entry admits", CLEAN, ["--test", "audioengine", "x", "--level", "3"], 0,
     ['module:  passes: it contains the text of filter0 include "Audio"', "delivered: yes"], []),
    ("include list rejects others", CLEAN, ["--test", "NetCore", "x"], 3,
     ['module:  rejected: it contains no entry\'s text, and the last entry, filter1 include "Video", is an '
      "include entry", "delivered: no, stopped by the module filter"], []),
    ("first entry that occurs decides", MIXED, ["--test", "AudioNet", "hello"], 0,
     ['module:  passes: it contains the text of filter0 include "Audio"'], []),
    ("exclude entry rejects", MIXED, ["--test", "NetCore", "hello"], 3,
     ['module:  rejected: it contains the text of filter1 exclude "Net"',
      "delivered: no, stopped by the module filter"], []),
    ("last exclude entry lets the rest through", MIXED, ["--test", "VideoEngine", "hello"], 0,
     ['module:  passes: it contains no entry\'s text, and the last entry, filter1 exclude "Net", is an exclude '
      "entry"], []),
    ("content filter does not see the prefix", MIXED, ["--test", "Mod", "hello"], 0,
     ['content: passes: it contains no entry\'s text, and the last entry, content0 exclude "Mod"',
      "delivered: yes"], []),
    ("content exclude rejects", MIXED, ["--test", "Video", "a Model text"], 3,
     ['content: rejected: it contains the text of content0 exclude "Mod"',
      "delivered: no, stopped by the content filter"], []),
    ("empty text", CLEAN, ["--test", "Audio", ""], 3,
     ["content: the text is empty, and a message with empty text is never delivered",
      "delivered: no, stopped by the empty text"], []),
    ("no text", MIXED, ["--test", "Audio"], 0,
     ["message: level 0, module \"Audio\", any text", "content: not tested, no TEXT given",
      "delivered: yes, if the content filter lets its text through"], []),

    ("key given twice", "[Log]\ntracelevel=3\nTraceLevel = 5\n", [], 1,
     ['"tracelevel" is given 2 times in section "Log": the library takes the first, tracelevel="3"',
      'threshold: 3'], []),
    ("first of a key has no value", "[Log]\ntracelevel=1\nfilter0\nfilter0=+Audio\n", [], 1,
     ['"filter0" is given 2 times in section "Log": the library takes the first, which has no "=", so the key '
      'counts as missing', "module filter list (filter0 to filter99): empty"], []),
    # Only ASCII letters fold; a name that begins another is another name.
    ("keys given again, non-ASCII and in other case",
     "\ufeff[Log]\r\ntracelevel=1\r\nM\u00fcller=1\r\nfilter0=+a\r\nM\u00dcLLER=2\r\n m\u00fcller = 3\r\n"
     "FILTER0=+b\r\nfilter00=+c\r\nM\u00fcLLer=4\r\n".encode("utf-16-le"), [], 1,
     ['"M\u00fcller" is given 3 times in section "Log": the library takes the first, M\u00fcller="1"',
      '"filter0" is given 2 times in section "Log": the library takes the first, filter0="+a"',
      '"M\u00dcLLER" in section "Log" is not a key the library reads'],
     ['"M\u00dcLLER" is given', '"filter00" is given']),
    ("section given twice", "[Log]\ntracelevel=3\n[Other]\nx=1\n [log] \nfilter0=+Audio\n", [], 1,
     ['section "Log" is given 2 times (lines 1 and 5): the library reads only the first; the keys of the other '
      'are never read', "module filter list (filter0 to filter99): empty"], []),
    ("unknown keys", "[Log]\ntracelvl=3\nfliter0=+Audio\nfilter007=+x\nverbose=1\n#tracelevel=2\n", [], 1,
     ['"tracelvl" in section "Log" is not a key the library reads; did you mean "tracelevel"?',
      '"fliter0" in section "Log" is not a key the library reads; did you mean "filter0"?',
      '"filter007" in section "Log" is not a key the library reads; did you mean "filter7"?',
      '"verbose" in section "Log" is not a key the library reads, so it is ignored',
      '"#tracelevel" in section "Log" is not a key the library reads (only a line that starts with ";" is a '
      'comment); did you mean "tracelevel"?'], ["tracelevel=\"3\""]),
    ("non-ASCII without a mark", b"[Log]\r\ntracelevel=1\r\nfilter0=+M\xc3\xbcller\r\n", [], 1,
     ["line 3 of a file without a byte-order mark holds non-ASCII text, which the builds read differently: "
      "the Linux library as UTF-8, the Windows DLL in the system's ANSI code page",
      "save the file as UTF-16 with a byte-order mark, or keep to ASCII"], []),
    ("non-ASCII in UTF-16", "\ufeff[Log]\r\ntracelevel=1\r\nfilter0=+M\u00fcller\r\n".encode("utf-16-le"), [], 0,
     ['filter0 include "M\u00fcller"', "no warnings"], []),

    # A file anyone may have written: its controls must not drive the terminal it is shown on.
    # UTF-16 with a byte-order mark, so that every build reads the C1 control as one.
    ("controls shown escaped",
     "\ufeff[Log]\r\ntracelevel=1\x1b[2J\r\nfilter0=+A\x1b]0;owned\x07B\r\nfilter1=-C\u009bD\r\n".encode("utf-16-le"), [], 1,
     ['filter0 include "A\\x1b]0;owned\\x07B"', 'filter1 exclude "C\\u009bD"', 'tracelevel="1\\x1b[2J"'],
     ["\x1b", "\x07", "\u009b"]),

    ("bad level", CLEAN, ["--test", "Audio", "--level", "x"], 2, ["--level needs a number", "(try --help)"], []),
    ("level without test", CLEAN, ["--level", "1"], 2, ["--level goes with --test (try --help)"], []),
    ("unknown option", CLEAN, ["--frob"], 2, ["kez-cfg: unknown option --frob (try --help)"], ["usage:"]),
    ("value missing", CLEAN, ["--test"], 2, ["--test needs MODULE (try --help)"], []),
    ("values after =", CLEAN, ["--test=Audio", "--level=3"], 0, ["message: level 3, module \"Audio\"", "delivered: yes"],
     []),
    ("flag with a value", CLEAN, ["--help=x"], 2, ["--help takes no value"], []),
    ("file and --for", CLEAN, ["--for", "KezTraceCfg.ini"], 2, ["give FILE or --for EXE, not both"], []),
]


def run(args, cwd):
    cmd = shlex.split(ARGS.emulator) + [ARGS.tool] + args
    return subprocess.run(cmd, capture_output=True, timeout=120, cwd=cwd)


class Cases(unittest.TestCase):
    def test_cases(self):
        for i, (name, text, args, code, present, absent) in enumerate(CASES):
            with self.subTest(name):
                d = os.path.join(ARGS.workdir, "case%02d" % i)
                os.makedirs(d, exist_ok=True)
                path = os.path.join(d, "KezTraceCfg.ini")
                if os.path.exists(path):
                    os.remove(path)
                if isinstance(text, bytes):
                    with open(path, "wb") as f:
                        f.write(text)
                elif text is not None:
                    with open(path, "w", newline="\r\n") as f:
                        f.write(text)
                # The file's name relative to the working directory: the tool makes it absolute.
                r = run(["KezTraceCfg.ini"] + args, d)
                out = (r.stdout + r.stderr).decode("utf-8")
                self.assertEqual(r.returncode, code, out)
                for p in present:
                    self.assertIn(p, out)
                for a in absent:
                    self.assertNotIn(a, out)

    def test_file_name_outside_ascii(self):
        d = os.path.join(ARGS.workdir, "caf\u00e9")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "K\u00e9zTraceCfg.ini"), "w") as f:
            f.write(CLEAN)
        r = run(["K\u00e9zTraceCfg.ini"], d)
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.decode("utf-8")
        self.assertIn("caf\u00e9", out.splitlines()[0])
        self.assertIn("K\u00e9zTraceCfg.ini", out.splitlines()[0])
        self.assertIn("2 entries", out)

    def test_folder_names_that_are_not_utf8(self):
        # Each folder holds its own file; beside it a decoy that a decoder which changed the
        # folder's name (an overlong "/" or NUL, a lone Latin-1 byte) would read instead.
        if ARGS.emulator or sys.platform == "win32":
            self.skipTest("names are bytes only on POSIX systems")
        base = os.path.join(os.fsencode(ARGS.workdir), b"folders")
        for sub in (b"evil", b"other"):
            os.makedirs(os.path.join(base, sub), exist_ok=True)
        decoy = "[Log]\ntracelevel=5\n"
        for name, folder, decoy_path in [
                ("overlong slashes", b"evil\xC0\xAF..\xC0\xAFother", b"other/KezTraceCfg.ini"),
                ("overlong NUL", b"nul\xC0\x80tail", b"nul"),
                ("Latin-1 byte", b"caf\xE9", None)]:
            with self.subTest(name):
                d = os.path.join(base, folder)
                os.makedirs(d, exist_ok=True)
                with open(os.path.join(d, b"KezTraceCfg.ini"), "w") as f:
                    f.write(CLEAN)
                if decoy_path:
                    with open(os.path.join(base, decoy_path), "w") as f:
                        f.write(decoy)
                r = run([os.path.join(d, b"KezTraceCfg.ini")], d)
                out = r.stdout.decode("utf-8", "surrogateescape")
                self.assertEqual(r.returncode, 0, out + r.stderr.decode("utf-8", "replace"))
                # Shown as given, what is not UTF-8 as visible escapes.
                shown = "".join(chr(b) if b < 0x80 else "\\x%02x" % b for b in folder)
                self.assertIn(shown, out.splitlines()[0])
                self.assertIn("threshold: 3", out)
                self.assertIn("2 entries", out)

    def test_a_file_name_with_controls_is_shown_escaped(self):
        if ARGS.emulator or sys.platform == "win32":
            self.skipTest("control characters in names: POSIX systems")
        d = os.path.join(ARGS.workdir, "name\x1b[2J\x1b]0;owned\x07")
        os.makedirs(d, exist_ok=True)
        for name in ("KezTraceCfg.ini", "missing.ini"):
            with self.subTest(name):
                if name == "KezTraceCfg.ini":
                    with open(os.path.join(d, name), "w") as f:
                        f.write(CLEAN)
                r = run([os.path.join(d, name)], d)
                out = r.stdout + r.stderr
                self.assertIn(b"name\\x1b[2J\\x1b]0;owned\\x07", out)
                self.assertNotIn(b"\x1b", out)
                self.assertNotIn(b"\x07", out)

    def test_fifo_is_a_missing_file(self):
        if ARGS.emulator or sys.platform == "win32":
            self.skipTest("Windows has no FIFOs; what Wine makes of one is Wine's")
        d = os.path.join(ARGS.workdir, "fifo")
        os.makedirs(d, exist_ok=True)
        path = os.path.join(d, "KezTraceCfg.ini")
        if os.path.exists(path):
            os.remove(path)
        os.mkfifo(path)
        r = run(["KezTraceCfg.ini"], d)  # would wait for a writer if the tool opened it
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("is not a regular file, which the library takes for a missing file", r.stderr.decode())

    @unittest.skipIf(not os.path.exists("/dev/full"), "no /dev/full")
    def test_output_that_cannot_be_written(self):
        d = os.path.join(ARGS.workdir, "full")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "KezTraceCfg.ini"), "w") as f:
            f.write(CLEAN)
        for args in (["KezTraceCfg.ini"], ["--help"]):
            with self.subTest(args[0]), open("/dev/full", "wb") as full:
                cmd = shlex.split(ARGS.emulator) + [ARGS.tool] + args
                r = subprocess.run(cmd, stdout=full, stderr=subprocess.PIPE, timeout=120, cwd=d)
                self.assertEqual(r.returncode, 4, r.stderr)
                self.assertIn("kez-cfg: cannot write to standard output: ", r.stderr.decode())
                self.assertIn("space", r.stderr.decode().lower())

    def test_every_option_in_help_is_accepted(self):
        # A value for each value name the help uses, and what an option needs beside it.
        values = {"N": "2", "MODULE": "Audio", "TEXT": "frame", "EXE": self._executable("help", True)}
        needs = {"--level": ["--test", "Audio"]}
        help_text = run(["--help"], ARGS.workdir).stdout.decode()
        options = re.findall(r"^  (--[a-z-]+)((?: [A-Z]+)?)(?: \[([A-Z]+)\])?", help_text, re.M)
        self.assertTrue(options, help_text)
        for name, value, second in options:
            with self.subTest(name):
                args = needs.get(name, []) + [name] + ([values[value.strip()]] if value else [])
                args += [values[second]] if second else []
                r = run(args, os.path.dirname(values["EXE"]))
                err = r.stderr.decode()
                self.assertNotEqual(r.returncode, 2, err)
                self.assertNotIn("try --help", err)

    def _executable(self, name, with_file):
        """An executable of its own folder, with or without a KezTraceCfg.ini beside it."""
        d = os.path.join(ARGS.workdir, "for-" + name)
        os.makedirs(d, exist_ok=True)
        exe = os.path.join(d, "host.exe")
        with open(exe, "wb") as f:
            f.write(b"MZ")
        cfg = os.path.join(d, "KezTraceCfg.ini")
        if with_file:
            with open(cfg, "w") as f:
                f.write(CLEAN)
        elif os.path.exists(cfg):
            os.remove(cfg)
        return exe

    def test_for_names_the_file_the_library_reads(self):
        with_file = self._executable("with", True)
        without = self._executable("without", False)
        missing = os.path.join(ARGS.workdir, "for-none", "host.exe")
        cases = [
            ("file beside it", ["--for", with_file], 0, ["for-with", "KezTraceCfg.ini", "threshold: 3"]),
            ("no file beside it", ["--for=" + without], 1,
             ["for-without", "there is no such file", "only level-0 messages pass"]),
            ("no file, level 0 passes", ["--for", without, "--test", "Audio", "--level", "0"], 1,
             ["delivered: yes"]),
            ("no file, level 1 does not", ["--for", without, "--test", "Audio", "--level", "1"], 3,
             ["delivered: no"]),
            ("no such executable", ["--for", missing], 2, ["cannot use"]),
        ]
        if not ARGS.emulator and sys.platform != "win32":
            # The library finds its executable through /proc/self/exe: beside the link's target.
            link = os.path.join(ARGS.workdir, "for-without", "link-to-with")
            if not os.path.lexists(link):
                os.symlink(with_file, link)
            cases.append(("a link is followed", ["--for", link], 0, ["for-with", "threshold: 3"]))
        for name, args, code, present in cases:
            with self.subTest(name):
                r = run(args, ARGS.workdir)
                out = (r.stdout + r.stderr).decode("utf-8")
                self.assertEqual(r.returncode, code, out)
                for p in present:
                    self.assertIn(p, out)

    def test_default_file_is_in_the_current_directory(self):
        d = os.path.join(ARGS.workdir, "default")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "KezTraceCfg.ini"), "w") as f:
            f.write(CLEAN)
        r = run([], d)
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.decode()
        self.assertIn("KezTraceCfg.ini", out.splitlines()[0])
        self.assertTrue(os.path.isabs(out.splitlines()[0][len("file: "):].split(", section")[0].replace("\\", "/"))
                        or ":" in out.splitlines()[0], out)
        self.assertIn("2 entries", out)


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--emulator", default="")
    p.add_argument("--workdir", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
