#!/usr/bin/env python3
"""kez-report run as a user runs it: records made by the library, the table, JSON Lines
checked with a real JSON parser, the size errors, and the HTML page rendered by headless
Chromium."""
import argparse
import json
import os
import random
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None
RECORD = 384


def run(args, stdin=None, cwd=None):
    cmd = shlex.split(ARGS.emulator) + [ARGS.tool] + args
    return subprocess.run(cmd, input=stdin, capture_output=True, timeout=120, cwd=cwd)


def work(name):
    return os.path.join(ARGS.workdir, name)


def sample_file():
    path = work("sample.bin")
    if not os.path.exists(path):
        subprocess.run(shlex.split(ARGS.emulator) + [ARGS.make_records, path], check=True, timeout=120)
    return path


def json_records(stdout):
    lines = stdout.decode("utf-8").splitlines()
    return [json.loads(line) for line in lines]


class Table(unittest.TestCase):
    def test_groups_and_decoded_members(self):
        r = run([sample_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        out = r.stdout.decode()
        self.assertIn("Record 1 of 2, bytes 0-383", out)
        self.assertIn("Record 2 of 2, bytes 384-767", out)
        first = out.split("Record 2 of 2")[0]
        self.assertLess(first.index("\nCommon\n"), first.index("\nAudio\n"))
        self.assertLess(first.index("\nAudio\n"), first.index("\nVideo\n"))
        self.assertRegex(first, r"ulAudioPacketLossRateSend +0x32190019  audio send loss:  "
                                r"at most 3% 50%  4-10% 25%  11-30% 0%  at least 31% 25%")
        self.assertRegex(first, r"ulIFramePktsTotalDetail +0x19191919 .*at most 2 25%  3-4 25%  5-6 25%  at least 7 25%")
        self.assertRegex(first, r"AudioErr +0x00000021  NoNew Engine\n")
        self.assertRegex(first, r"VideoErr +0x000001c3  NoNew No1st Init Start; other bits 0x00000100\n")
        self.assertRegex(first, r"ulVideoSendFrameRateSamples +0xd000001e  bits 31-30: 3, bits 29-28: 1, "
                                r"bits 27-0: 0x1e")
        self.assertRegex(first, r"0x55000000  0 kbps: 33\.3%  1-40 kbps: 0\.0%  41-60 kbps: 0\.0%  61-80 kbps: 0\.0%")
        self.assertRegex(first, r"0x00aa0000  81-100 kbps: 0\.0%  101-150 kbps: 66\.7%")
        self.assertRegex(first, r"ucCPUFreq +28 \(2800 MHz\)")
        self.assertNotIn("Notes", out)

    def test_standard_input_gives_the_same_table(self):
        with open(sample_file(), "rb") as f:
            data = f.read()
        from_file = run([sample_file()])
        from_stdin = run([], stdin=data)
        self.assertEqual(from_stdin.returncode, 0, from_stdin.stderr)
        # A pipe's length is not known ahead: its headings leave out the count.
        self.assertEqual(from_stdin.stdout, from_file.stdout.replace(b" of 2, bytes", b", bytes"))
        self.assertEqual(run(["-"], stdin=data).stdout, from_stdin.stdout)


class Json(unittest.TestCase):
    def test_one_object_per_record_in_stable_order(self):
        r = run(["--json", sample_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        recs = json_records(r.stdout)
        self.assertEqual(len(recs), 2)
        for i, rec in enumerate(recs):
            self.assertEqual(list(rec), ["schema", "record", "offset", "size", "verdict", "common", "audio", "video",
                                         "notes"])
            self.assertEqual(rec["schema"], 2)
            self.assertEqual((rec["record"], rec["offset"], rec["size"]), (i + 1, i * RECORD, RECORD))
            offsets = [m["offset"] for g in ("common", "audio", "video") for m in rec[g].values()]
            self.assertEqual(offsets, sorted(offsets), "members in record order")
            self.assertEqual(rec["notes"], [])
        self.assertEqual(json_records(run(["--json", sample_file()]).stdout), recs, "same output every run")

        a, v = recs[0]["audio"], recs[0]["video"]
        loss = a["ulAudioPacketLossRateSend"]
        self.assertEqual(loss["raw"], 0x32190019)
        self.assertEqual(loss["hex"], "0x32190019")
        self.assertEqual(loss["unit"], "%")
        self.assertEqual([(s["class"], s["percent"]) for s in loss["shares"]],
                         [("at most 3%", 50), ("4-10%", 25), ("11-30%", 0), ("at least 31%", 25)])
        self.assertEqual(a["ucCPUFreq"], {"title": "CPU frequency", "offset": 2, "raw": 28, "unit": "x100MHz"})
        hist = v["ulInsideVideoSendBRHist"]
        self.assertEqual(hist["raw"], [0x55000000, 0x00AA0000, 0, 0])
        self.assertEqual(hist["bounds"], "BitRateBounds")
        self.assertEqual(len(hist["buckets"]), 16)
        self.assertEqual(hist["unit"], "kbps")
        self.assertEqual(hist["buckets"][0], {"range": "0 kbps", "low": 0, "high": 0, "share255": 85, "percent": 33.3})
        self.assertEqual(hist["buckets"][5]["range"], "101-150 kbps")
        self.assertEqual(hist["buckets"][5]["percent"], 66.7)
        self.assertEqual(hist["buckets"][15]["high"], 0xFFFFFFFF)
        self.assertEqual(v["VideoErr"]["set"], ["NoNew", "No1st", "Init", "Start"])
        self.assertEqual(v["VideoErr"]["other_bits"], 0x100)
        self.assertEqual(list(v["VideoErr"]["bits"]), ["NoNew", "No1st", "Rmt", "Local", "Slow", "Device", "Init",
                                                       "Start"])
        self.assertEqual(v["AudioErr"]["set"], ["NoNew", "Engine"])
        lanes = v["ulVideoSendFrameRateSamples"]
        self.assertEqual(lanes["signed"], struct.unpack("<i", struct.pack("<I", 0xD000001E))[0])
        self.assertEqual(lanes["parts"], {"bits31_30": 3, "bits29_28": 1, "bits27_0": 0x1E})
        self.assertEqual(v["ulActualVideoSendBRSamples"]["parts"], {"high": 2, "mid": 255, "cpu_percent": 32})
        self.assertNotIn("ucFiller49", v)
        self.assertNotIn("ulVideoReserved", v)

    def test_share_and_bucket_values_match_the_raw_words(self):
        # Any bytes at all: every line parses and every decoded form agrees with its raw word.
        rng = random.Random(8)
        data = bytes(rng.randrange(256) for _ in range(RECORD * 3))
        r = run(["--json"], stdin=data)
        self.assertEqual(r.returncode, 0, r.stderr)
        recs = json_records(r.stdout)
        self.assertEqual(len(recs), 3)
        for rec in recs:
            for group in ("common", "audio", "video"):
                for name, m in rec[group].items():
                    if "shares" in m:
                        word = 0
                        for s in m["shares"]:
                            word = word * 256 + s["percent"]
                        self.assertEqual(word, m["raw"], name)
                    if "buckets" in m:
                        shares = [b["share255"] for b in m["buckets"]]
                        words = [int.from_bytes(bytes(shares[i:i + 4]), "big") for i in range(0, len(shares), 4)]
                        self.assertEqual(words, m["raw"], name)
            self.assertTrue(rec["notes"], "random bytes leave fillers and shares no record would have")


class CompactJson(unittest.TestCase):
    def test_same_values_as_the_full_form_in_a_tenth_of_the_room(self):
        rng = random.Random(9)
        with open(sample_file(), "rb") as f:
            data = f.read() + bytes(rng.randrange(256) for _ in range(RECORD * 2))
        full = run(["--json"], stdin=data)
        r = run(["--json", "--compact"], stdin=data)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertLess(len(r.stdout) * 5, len(full.stdout))
        for small, big in zip(json_records(r.stdout), json_records(full.stdout), strict=True):
            members = {name: m for g in ("common", "audio", "video") for name, m in big[g].items()}
            self.assertEqual(list(small), ["schema", "record", "offset", "verdict"] + list(members) + ["notes"])
            self.assertEqual((small["schema"], small["record"], small["offset"], small["verdict"], small["notes"]),
                             (big["schema"], big["record"], big["offset"], big["verdict"]["status"], big["notes"]))
            for name, m in members.items():
                if "shares" in m:
                    expected = [s["percent"] for s in m["shares"]]
                elif "buckets" in m:
                    expected = [b["percent"] for b in m["buckets"]]
                else:
                    expected = m["raw"]
                self.assertEqual(small[name], expected, name)

    def test_goes_with_json_records_only(self):
        for args in (["--compact"], ["--csv", "--compact"], ["--summary", "--json", "--compact"]):
            r = run(args + [sample_file()])
            self.assertEqual(r.returncode, 2, args)
            self.assertIn("--compact", r.stderr.decode())
            self.assertEqual(r.stdout, b"")


class Arguments(unittest.TestCase):
    def test_every_option_in_the_help_is_accepted(self):
        r = run(["--help"])
        self.assertEqual(r.returncode, 0, r.stderr)
        text = r.stdout.decode()
        options = set(re.findall(r"^  (--[a-z]+)", text, re.M))
        self.assertTrue({"--json", "--compact", "--csv", "--summary", "--html", "--records", "--version"} <= options,
                        options)
        page = work("options.html")
        takes = {"--html": page, "--records": "1", "--load": "sqlite:" + work("options.db"), "--schema": "sqlite",
                 "--cluster": "two", "--by": "day,network", "--compare": "platform=ios,platform=linux"}
        needs = {"--compact": ["--json"], "--cluster": ["--schema", "clickhouse"], "--by": ["--summary"],
                 "--compare": ["--summary"]}
        for o in sorted(options):
            if o == "--load" and ARGS.emulator:
                continue  # the Windows build refuses it, as Load checks
            args = needs.get(o, []) + [o] + ([takes[o]] if o in takes else []) + [sample_file()]
            r = run(args)
            self.assertEqual(r.returncode, 0, (args, r.stderr))

    def test_values_after_an_equals_sign(self):
        page_a, page_b = work("eq-a.html"), work("eq-b.html")
        for html_args, page in ((["--html", page_a], page_a), (["--html=" + page_b], page_b)):
            r = run(html_args + ["--records=2", sample_file()])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout, b"", "the page goes to its file only")
        with open(page_a, encoding="utf-8") as a, open(page_b, encoding="utf-8") as b:
            self.assertEqual(a.read(), b.read())
        self.assertEqual(run(["--json", "--records=2", sample_file()]).stdout,
                         run(["--json", "--records", "2", sample_file()]).stdout)
        r = run(["--json=yes", sample_file()])
        self.assertEqual(r.returncode, 2)
        self.assertIn("--json takes no value", r.stderr.decode())

    def test_usage_errors_point_to_the_help(self):
        # Every fault of the command line is one line in the form all the tools use; the
        # input's faults name the file instead.
        s = sample_file()
        for args, message in ((["--frobnicate", s], "unknown option --frobnicate"),
                              (["-x", s], "unknown option -x"),
                              (["--html"], "--html needs PAGE"),
                              (["--json=yes", s], "--json takes no value"),
                              (["--help=x"], "--help takes no value"),
                              ([s, s], "only one input file, please; more go with --load"),
                              (["--json", "--csv", s], "--json and --csv do not go together"),
                              (["--records", "0", s], '--records takes N, N-M or N- with 1 <= N <= M, not "0"'),
                              (["--schema", "oracle"], "--schema takes sqlite, postgresql or clickhouse"),
                              (["--cluster", "two", s], "--cluster goes with --schema clickhouse"),
                              (["--load", "sqlite:x.db", "--json", s], "--load takes only the inputs, no other option"),
                              (["--by", "day", s], "--by and --compare go with --summary"),
                              (["--summary", "--by", "week", s], "--by takes fields from day, client_version, "
                                                                 'platform, region, network, not "week"')):
            r = run(args)
            self.assertEqual(r.returncode, 2, args)
            self.assertEqual(r.stderr.decode().splitlines(), ["kez-report: " + message + " (try --help)"], args)
            self.assertEqual(r.stdout, b"", args)

    def test_help_version_and_the_end_of_the_options(self):
        help_text = run(["--help"]).stdout
        self.assertTrue(help_text.startswith(b"usage: kez-report "), help_text[:80])
        self.assertEqual(run(["-h"]).stdout, help_text)
        self.assertEqual(run(["--json", "--help", "--frobnicate"]).stdout, help_text, "the help comes first")
        version = run(["--json", "--version"])
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertRegex(version.stdout.decode(), r"^kez-report \d+\.\d+\.\d+ \(KezTrace2, ")
        # After "--" a name that starts with a dash is a file.
        shutil.copyfile(sample_file(), work("-dash.bin"))
        r = run(["--json", "--", "-dash.bin"], cwd=ARGS.workdir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, run(["--json", sample_file()]).stdout)

    def test_help_states_the_thresholds_the_verdict_applies(self):
        text = run(["--help"]).stdout.decode()
        verdict = text[text.index("Verdict:"):]
        limits = dict(re.findall(r"(mean video loss|audio loss|jitter) over (\d+)", verdict))
        self.assertEqual(limits, {"mean video loss": "5", "audio loss": "10", "jitter": "100"}, verdict)
        share = int(re.search(r"in more than (\d+)% of the samples", verdict).group(1))
        connect = int(re.search(r"connected after more than (\d+) ms", verdict).group(1))
        # Each threshold from the help, just over and at it: a value over the jitter limit is
        # the class of at least 101 ms; the audio loss classes above 10% are 11-30% and over.
        cases = [
            (record(ulAudioJitterSend=(100 - share - 1) << 24 | (share + 1)), "bad"),
            (record(ulAudioJitterSend=(100 - share) << 24 | share), "good"),
            (record(ulAudioConnectTime=connect + 1), "bad"),
            (record(ulAudioConnectTime=connect, ucAudioBRAvg=1), "good"),
            (record(ucVideoPktLossRateRecvAvg=int(limits["mean video loss"]) + 1), "bad"),
            (record(ucVideoPktLossRateRecvAvg=int(limits["mean video loss"])), "good"),
        ]
        r = run(["--json"], stdin=b"".join(c[0] for c in cases))
        self.assertEqual([x["verdict"]["status"] for x in json_records(r.stdout)], [c[1] for c in cases])
        over = json_records(r.stdout)[0]["verdict"]["over"][0]["text"]
        self.assertIn("over 100 ms (limit 100 ms", over)


class Errors(unittest.TestCase):
    def check_fails(self, data, *expected):
        path = work("bad.bin")
        with open(path, "wb") as f:
            f.write(data)
        for args, stdin in (([path], None), ([], data)):
            r = run(args, stdin=stdin)
            self.assertEqual(r.returncode, 2, args)
            if stdin is None:
                self.assertEqual(r.stdout, b"", "a file's size is checked before anything is written")
            else:
                # A pipe is read as it comes: the whole records before the error are decoded.
                self.assertEqual(r.stdout.count(b"\nVerdict: "), len(data) // RECORD)
            err = r.stderr.decode()
            for e in expected:
                self.assertIn(e, err)

    def test_size_not_a_multiple_of_the_record(self):
        self.check_fails(b"\0" * 500, "500 bytes", "384", "116 bytes over")
        self.check_fails(b"\0" * (RECORD * 2 - 1), "767 bytes")

    def test_empty_input(self):
        self.check_fails(b"", "empty")

    def test_missing_file_and_bad_arguments(self):
        r = run([work("no-such-file.bin")])
        self.assertEqual(r.returncode, 2)
        self.assertIn("cannot open", r.stderr.decode())
        self.assertNotIn("try --help", r.stderr.decode(), "the input's fault, not the command line's")
        r = run(["--frobnicate", sample_file()])
        self.assertEqual(r.returncode, 2)
        self.assertIn("unknown option --frobnicate", r.stderr.decode())


def record(**words):
    """A 384-byte record with the given members (offset, size) set, everything else 0."""
    layout = {"ucProcessCPUUsage": (0x01, 1), "ulAudioConnectTime": (0x04, 4), "ulAudioJitterSend": (0x10, 4),
              "ucAudioBRAvg": (0x19, 1), "AudioErr": (0x60, 4), "VideoErr": (0x64, 4),
              "ucVideoPktLossRateRecvAvg": (0xC0, 1), "ulVideoPacketsRecv": (0xC4, 4)}
    data = bytearray(RECORD)
    for name, value in words.items():
        offset, size = layout[name]
        data[offset:offset + size] = value.to_bytes(size, "little")
    return bytes(data)


def fleet_file():
    """100 calls: connect times 1 to 100 ms, every fourth with the Engine bit, call 100 with
    7% video receive loss."""
    path = work("fleet.bin")
    if not os.path.exists(path):
        with open(path, "wb") as f:
            for i in range(1, 101):
                f.write(record(ulAudioConnectTime=i, ulVideoPacketsRecv=10, AudioErr=1 if i % 4 == 0 else 0,
                               ucVideoPktLossRateRecvAvg=7 if i == 100 else 1))
    return path


def crc32c(data):
    crc = 0xFFFFFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def call_frame(rec, call_id, start_ms, version, platform="linux", region="eu-west", network="wifi"):
    """A call report file's frame: the record and who made the call."""
    body = rec + struct.pack("<qI", start_ms, 60000)
    for text in (call_id, version, platform, region, network):
        body += bytes([len(text)]) + text.encode()
    body += b"\0"
    return b"K\xd9CF" + struct.pack("<HHII", 1, 16, 16 + len(body), crc32c(body)) + body


def call_fleet_file():
    """The records of fleet_file as calls over two days, versions 1.0 and 2.0 alternating."""
    path = work("fleet.calls")
    if not os.path.exists(path):
        with open(fleet_file(), "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            for i in range(100):
                day = 1767225600000 + (i % 2) * 86400000
                f.write(call_frame(data[384 * i:384 * (i + 1)], f"c{i + 1}", day + i * 1000, ["1.0", "2.0"][i % 2]))
    return path


class Load(unittest.TestCase):
    def test_refusals_name_the_reason(self):
        # The Windows build has no --load: there every URL gets the same refusal.
        windows = bool(ARGS.emulator)
        cases = [
            (["--load", "sqlite:x.db", "--json", sample_file()], 2, "--load takes only the inputs"),
            (["--schema", "oracle"], 2, "--schema takes sqlite, postgresql or clickhouse"),
            (["--schema", "sqlite", "--cluster", "two"], 2, "--cluster goes with --schema clickhouse"),
            # The name goes into the statements as it stands.
            (["--schema", "clickhouse", "--cluster", "two; DROP TABLE calls"], 2, "letters, digits and _"),
        ]
        loads = [
            (["--load", "mysql://x", sample_file()], 2, "--load takes sqlite:PATH"),
            (["--load", "clickhouse://127.0.0.1:1/db?shards=2", sample_file()], 2, "takes ?cluster=NAME"),
            (["--load", "clickhouse://127.0.0.1:1/d-b", sample_file()], 2, "letters, digits and _"),
            # Nothing listens on port 1 of loopback.
            (["--load", "clickhouse://127.0.0.1:1/db", sample_file()], 4, "clickhouse at 127.0.0.1:1"),
            (["--load", "postgresql://kez@127.0.0.1:1/db", sample_file()], 4, "postgresql: cannot connect"),
            (["--load", "sqlite:" + work("no-such-folder/x.db"), sample_file()], 4, "cannot open"),
        ]
        for args, code, message in cases + ([(a, 2, "--load is not in this build") for a, _, _ in loads]
                                            if windows else loads):
            r = run(args)
            self.assertEqual(r.returncode, code, (args, r.stderr))
            self.assertIn(message, r.stderr.decode(), args)

    def test_schema_for_each_engine(self):
        for engine, key in (("sqlite", "call_id TEXT NOT NULL PRIMARY KEY"),
                            ("postgresql", "call_id TEXT NOT NULL PRIMARY KEY"),
                            ("clickhouse", "ENGINE = ReplacingMergeTree() ORDER BY call_id")):
            r = run(["--schema", engine])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn(key, r.stdout.decode())
        r = run(["--schema", "clickhouse", "--cluster", "two"])
        self.assertIn("CREATE TABLE IF NOT EXISTS default.calls_local ON CLUSTER two", r.stdout.decode())
        self.assertIn("ENGINE = Distributed(two, default, calls_local, cityHash64(call_id))", r.stdout.decode())


class Records(unittest.TestCase):
    def test_pick_one_or_a_range(self):
        for arg, expected in (("2", [2]), ("1-2", [1, 2]), ("2-", [2]), ("1", [1])):
            r = run(["--json", "--records", arg, sample_file()])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual([x["record"] for x in json_records(r.stdout)], expected, arg)
        with open(fleet_file(), "rb") as f:
            data = f.read()
        r = run(["--json", "--records", "98-99"], stdin=data)
        self.assertEqual([x["audio"]["ulAudioConnectTime"]["raw"] for x in json_records(r.stdout)], [98, 99])

    def test_bad_ranges(self):
        for arg in ("0", "3-2", "x", "1-y", ""):
            r = run(["--records", arg, sample_file()])
            self.assertEqual(r.returncode, 2, arg)
            self.assertIn("--records takes N, N-M or N-", r.stderr.decode())
        r = run(["--records", "2-5", sample_file()])
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, b"")
        self.assertIn("holds 2 records; --records asks for 2-5", r.stderr.decode())

    def test_a_pipe_ends_a_range_as_the_file_does(self):
        # The two records of the sample file, given by name and through a pipe, for every
        # range form on both sides of the count.
        with open(sample_file(), "rb") as f:
            data = f.read()
        for arg in ("1", "2", "3", "2-", "3-", "4-", "1-2", "2-3", "3-5", "1-1"):
            by_name = run(["--json", "--records", arg, sample_file()])
            piped = run(["--json", "--records", arg], stdin=data)
            self.assertEqual(piped.returncode, by_name.returncode, arg)
            self.assertEqual(piped.stdout, by_name.stdout, arg)
            self.assertEqual(piped.stderr.decode().replace("standard input", sample_file()),
                             by_name.stderr.decode(), arg)


class Verdict(unittest.TestCase):
    def test_thresholds(self):
        cases = [
            (record(ulAudioConnectTime=3000, ulVideoPacketsRecv=1), "good", None),
            (record(ulAudioConnectTime=3001), "bad", "audio connected after 3001 ms (limit 3000 ms)"),
            (record(ucVideoPktLossRateRecvAvg=6), "bad", "mean video receive loss 6% (limit 5%)"),
            (record(ucVideoPktLossRateRecvAvg=5), "good", None),
            # Jitter shares 80, 9, 0, 11: 11% of the samples over 100 ms.
            (record(ulAudioJitterSend=0x5009000B), "bad", "audio send jitter 11% of samples over 100 ms"),
            (record(ulAudioJitterSend=0x5A00000A), "good", None),
            (record(VideoErr=0x40), "bad", "video error bits No1st"),
            (record(), "no data", None),
        ]
        r = run(["--json"], stdin=b"".join(c[0] for c in cases))
        self.assertEqual(r.returncode, 0, r.stderr)
        for rec, (_, status, text) in zip(json_records(r.stdout), cases):
            self.assertEqual(rec["verdict"]["status"], status, rec["verdict"])
            if text:
                self.assertIn(text, rec["verdict"]["headline"])
        table = run([], stdin=cases[1][0]).stdout.decode()
        self.assertIn("Verdict: bad: audio connected after 3001 ms", table)
        self.assertRegex(table, r"\n! ulAudioConnectTime +3001 ms\n", "the value over its threshold is marked")


class Summary(unittest.TestCase):
    def test_by_groups_and_refusals(self):
        r = run(["--summary", "--by", "client_version,day", call_fleet_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        groups = r.stdout.decode().split("\n\n")[1]  # the table of calls and bad calls
        rows = re.findall(r"^(\S+ / \S+) +(\d+) +(\d+) +(\d+) ", groups, re.M)
        # Versions alternate with days, so each version has calls on one day only; every
        # fourth call, all of version 2.0, has an error bit.
        self.assertEqual(rows, [("1.0 / 2026-01-01", "50", "50", "0"), ("2.0 / 2026-01-02", "50", "50", "25")])
        for args, text in ((["--by", "day"], "go with --summary"),
                           (["--summary", "--by", "week"], "--by takes fields"),
                           (["--summary", "--by", "day,day"], "twice"),
                           (["--summary", "--compare", "platform=ios"], "two sides"),
                           (["--summary", "--compare", "os=ios,platform=linux"], "--compare takes")):
            r = run(args + [call_fleet_file()])
            self.assertEqual(r.returncode, 2, args)
            self.assertIn(text, r.stderr.decode(), args)
            self.assertEqual(r.stdout, b"")

    def test_percentiles_and_error_bits(self):
        r = run(["--summary", "--json", fleet_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        doc = json.loads(r.stdout)
        self.assertEqual(doc["schema"], 2)
        s = doc["summary"]
        self.assertEqual((s["records"], s["with_data"], s["good"], s["bad"]), (100, 100, 75, 25))  # call 100 has both
        m = {x["key"]: x for x in s["measures"]}
        connect = m["ulAudioConnectTime"]
        self.assertEqual((connect["count"], connect["mean"], connect["p50"], connect["p90"], connect["p99"]),
                         (100, 50.5, 50, 90, 99))
        self.assertEqual(connect["unit"], "ms")
        self.assertEqual(m["ucVideoPktLossRateRecvAvg"]["p99"], 1)
        self.assertEqual(s["error_bits"]["AudioErr.Engine"], {"calls": 25, "percent": 25.0})
        self.assertEqual(s["error_bits"]["VideoErr.Start"]["calls"], 0)
        self.assertEqual(s["over_threshold"]["ucVideoPktLossRateRecvAvg"]["calls"], 1)
        table = run(["--summary", fleet_file()]).stdout.decode()
        self.assertIn("Fleet summary: 100 records, 100 with call data: 75 good, 25 bad", table)
        self.assertRegex(table, r"audio connected after +ms +100 +50\.5 +50 +90 +99\n")
        self.assertRegex(table, r"AudioErr\.Engine +25 +25\.0%")

    def test_csv_goes_into_sqlite(self):
        sqlite = shutil.which("sqlite3")
        self.assertIsNotNone(sqlite, "sqlite3 not found; scripts/deps.sh installs it")
        csv_path = work("fleet.csv")
        r = run(["--csv", fleet_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(csv_path, "wb") as f:
            f.write(r.stdout)
        header = r.stdout.split(b"\r\n")[0].decode().split(",")
        self.assertEqual(len(header), len(set(header)), "column names are unique")
        self.assertEqual(r.stdout.count(b"\r\n"), 101)
        db = work("fleet.db")
        if os.path.exists(db):
            os.remove(db)
        q = subprocess.run([sqlite, db], input=(
            ".import --csv " + csv_path + " calls\n"
            "SELECT count(*), sum(AudioErr_Engine), max(ulAudioConnectTime + 0) FROM calls;\n"
            "SELECT record, verdict FROM calls WHERE ucVideoPktLossRateRecvAvg + 0 > 5;\n"
            "SELECT ulAudioPacketLossRateSend_class1, ulInsideVideoSendBRHist_bucket16 FROM calls WHERE record = '7';\n"
        ).encode(), capture_output=True, timeout=60)
        self.assertEqual(q.returncode, 0, q.stderr)
        self.assertEqual(q.stdout.decode().split(), ["100|25|100", "100|bad", "0|0.0"])


class OutputErrors(unittest.TestCase):
    @unittest.skipUnless(os.path.exists("/dev/full"), "no /dev/full")
    def test_full_output_fails_with_the_reason(self):
        cmd = shlex.split(ARGS.emulator) + [ARGS.tool, sample_file()]
        with open("/dev/full", "wb") as full:
            r = subprocess.run(cmd, stdout=full, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(r.returncode, 3)
        self.assertRegex(r.stderr.decode(), r"cannot write standard output: \S")

    def test_unwritable_page_and_unreadable_input_name_the_reason(self):
        r = run(["--html", work("no-such-dir/page.html"), sample_file()])
        self.assertEqual(r.returncode, 3)
        self.assertRegex(r.stderr.decode(), r"cannot write .*no-such-dir.page\.html: \S")
        r = run([ARGS.workdir])
        self.assertEqual(r.returncode, 2)
        self.assertRegex(r.stderr.decode(), r"cannot (read|open) .*: \S")

    def test_non_ascii_file_name(self):
        path = work("записи-ü.bin")
        shutil.copyfile(sample_file(), path)
        r = run(["--json", "--records", "1", path])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(json_records(r.stdout)[0]["record"], 1)
        r = run([work("нет-ü.bin")])
        self.assertEqual(r.returncode, 2)
        self.assertIn("нет-ü.bin", r.stderr.decode("utf-8"))


def raw_call_frame(call_id, tags=(), record_bytes=bytes(RECORD), texts=(b"5.1", b"linux", b"eu", b"wifi")):
    """One call of a call report file: the texts are bytes, as a writer may leave them."""
    def text(t):
        return bytes([len(t)]) + t
    body = record_bytes + struct.pack("<QI", 1767225600000, 60000) + text(call_id)
    body += b"".join(text(t) for t in texts) + bytes([len(tags)])
    body += b"".join(text(k) + text(v) for k, v in tags)
    return b"K\xd9CF" + struct.pack("<HHII", 1, 16, 16 + len(body), crc32c(body)) + body


class TerminalText(unittest.TestCase):
    """What reaches standard error from outside (file names) cannot drive the terminal."""
    HOSTILE = "x\x1b]0;owned\x07\x1b[1A\x1b[2K"
    SHOWN = "x\\x1b]0;owned\\x07\\x1b[1A\\x1b[2K"

    def test_a_missing_file_is_named_with_its_controls_escaped(self):
        r = run([work("no-such-" + self.HOSTILE + ".bin")])
        self.assertEqual(r.returncode, 2)
        self.assertIn(self.SHOWN, r.stderr.decode())
        self.assertNotIn(b"\x1b", r.stderr)

    def test_damage_in_a_file_of_any_name_is_reported_escaped(self):
        if os.name != "posix" or ARGS.emulator:
            self.skipTest("names as bytes: Linux")
        # A raw C1 byte (CSI) is not UTF-8 and comes out as \x9b.
        name = os.path.join(os.fsencode(ARGS.workdir), b"calls-\x1b[2J\x9b.kcr")
        with open(name, "wb") as f:
            f.write(raw_call_frame(b"a") + b"torn append" + raw_call_frame(b"b"))
        r = subprocess.run([ARGS.tool, "--json", name], capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(len(json_records(r.stdout)), 2)
        self.assertIn(b"calls-\\x1b[2J\\x9b.kcr: skipped 1 damaged or torn frame", r.stderr)
        self.assertNotIn(b"\x1b", r.stderr)
        self.assertNotIn(b"\x9b", r.stderr)

    def test_group_values_in_the_fleet_questions_are_shown_escaped(self):
        path = work("hostile-ids.kcr")
        with open(path, "wb") as f:
            f.write(raw_call_frame(b"a", texts=(self.HOSTILE.encode(), b"linux", b"eu", b"wifi")) +
                    raw_call_frame(b"b"))
        r = run(["--summary", "--by", "client_version", path])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(self.SHOWN.encode(), r.stdout)
        self.assertNotIn(b"\x1b", r.stdout)


class Progress(unittest.TestCase):
    def test_progress_line_on_a_terminal_only(self):
        if ARGS.emulator:
            self.skipTest("a terminal for the tool is set up on Linux only")
        import pty
        path = work("long.bin")
        with open(path, "wb") as f:
            f.write(record(ulAudioConnectTime=5) * 300_000)
        master, slave = pty.openpty()
        try:
            r = subprocess.run([ARGS.tool, "--summary", path], stdout=subprocess.DEVNULL, stderr=slave, timeout=120)
            os.close(slave)
            slave = None
            seen = b""
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                seen += chunk
        finally:
            if slave is not None:
                os.close(slave)
            os.close(master)
            os.remove(path)
        self.assertEqual(r.returncode, 0)
        self.assertRegex(seen.decode(), r"\rkez-report: record \d+ of 300000 \(\d+%\)")
        # Not a terminal: nothing but errors on standard error.
        r = run(["--summary", fleet_file()])
        self.assertEqual(r.stderr, b"")


def chromium(*args):
    """Headless Chromium on a page with a fresh profile (no sandbox only when run as root)."""
    with tempfile.TemporaryDirectory(dir=ARGS.workdir) as profile:
        cmd = [ARGS.chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--hide-scrollbars",
               "--user-data-dir=" + profile] + list(args[:-1]) + ["file://" + os.path.abspath(args[-1])]
        if os.geteuid() == 0:
            cmd.insert(1, "--no-sandbox")
        return subprocess.run(cmd, capture_output=True, timeout=120)


class Html(unittest.TestCase):
    SHARE_WORDS = 20  # per record: 3 audio, 17 video
    HISTOGRAMS = 11

    def test_page_has_every_chart_and_renders(self):
        page = work("report.html")
        r = run(["--html", page, sample_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"", "the page goes to its file only")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertTrue(html.startswith("<!DOCTYPE html>"))
        self.assertNotIn("<script", html.lower())
        self.assertIsNone(re.search(r"(src|href)\s*=", html), "nothing loaded from outside")
        self.assertEqual(html.count('<svg class="chart share-chart"'), 2 * self.SHARE_WORDS)
        self.assertEqual(html.count('<svg class="chart histogram-chart"'), 2 * self.HISTOGRAMS)
        self.assertEqual(html.count('<section class="record"'), 2)
        first = html.split('id="record-2"')[0]
        # A bar's length follows its share: 66.7% of the 190-pixel track, 25% of it.
        chart = first.split('data-field="ulInsideVideoSendBRHist"')[1].split("</svg>")[0]
        self.assertIn('width="126" height="12" fill="#d9822b"', chart)
        self.assertIn(">101-150 kbps<", chart)
        self.assertIn(">66.7%<", chart)
        chart = first.split('data-field="ulAudioPacketLossRateSend"')[1].split("</svg>")[0]
        self.assertIn('width="47" height="12" fill="#3b7dd8"', chart)
        self.assertIn(">4-10%<", chart)
        self.assertIn("0x80004005", first)
        self.assertIn("NoNew Engine", first)
        self.assertIn("640", first)
        self.assertIn("(all zero)", html.split('id="record-2"')[1], "the empty record says so")
        # The headline and the values over a threshold, coloured.
        self.assertIn('<p class="headline bad">bad: mean video receive loss 36% (limit 5%)', first)
        self.assertIn('<p class="headline nodata">no data', html.split('id="record-2"')[1])
        self.assertRegex(first, r'<tr class="bad"><td>mean video receive loss</td>')
        chart = first.split('data-field="ulVideoJitterSendDetail"')[1].split("</svg>")[0]
        self.assertIn('fill="#c62828"', chart, "the classes over the jitter threshold are red")

        if ARGS.chromium is None:
            return
        self.assertTrue(ARGS.chromium and os.path.exists(ARGS.chromium),
                        "Chromium not found; scripts/deps.sh installs it")
        png = work("report.png")
        if os.path.exists(png):
            os.remove(png)
        self.screenshot(page, png)
        # The page as the browser parsed it: every chart is there as an SVG element, with its
        # values.
        d = chromium("--dump-dom", page)
        self.assertEqual(d.returncode, 0, d.stderr.decode(errors="replace")[-2000:])
        dom = d.stdout.decode("utf-8")
        self.assertEqual(dom.count('<svg class="chart share-chart"'), 2 * self.SHARE_WORDS)
        self.assertEqual(dom.count('<svg class="chart histogram-chart"'), 2 * self.HISTOGRAMS)
        self.assertIn(">66.7%<", dom)

    def screenshot(self, page, png):
        """Renders the page headless and checks that the picture holds far more than a blank page."""
        if os.path.exists(png):
            os.remove(png)
        b = chromium("--window-size=1400,3000", "--screenshot=" + png, page)
        self.assertEqual(b.returncode, 0, b.stderr.decode(errors="replace")[-2000:])
        with open(png, "rb") as f:
            head = f.read(24)
            size = 24 + len(f.read())
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", head[16:24])
        self.assertEqual((width, height), (1400, 3000))
        # A blank page compresses to a few kilobytes; text and bars take far more.
        self.assertGreater(size, 100_000)

    def test_long_inputs_give_a_page_of_bounded_size(self):
        page = work("long.html")
        r = run(["--html", page], stdin=record(ulAudioConnectTime=5) * 250)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertEqual(html.count('<section class="record"'), 200)
        self.assertIn("50 further records are left out of this page", html)
        self.assertIn("250 records decoded.", html)

    def test_record_pages_beside_a_fleet_page_are_linked_and_written_safely(self):
        # Any page name links to its own files: "#" and "%" would otherwise cut or change the link.
        page = work("fleet #1 %41.html")
        r = run(["--summary", "--html", page, call_fleet_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(page, encoding="utf-8") as f:
            links = re.findall(r'href="([^"]+)"', f.read())
        self.assertEqual(links[0], "./fleet%20%231%20%2541-call-1.html")
        self.assertTrue(os.path.exists(work("fleet #1 %41-call-1.html")))
        if os.name != "posix" or ARGS.emulator:
            return
        # A link planted where a record page goes is not written through.
        victim, page = work("victim.txt"), work("planted.html")
        with open(victim, "w") as f:
            f.write("keep")
        target = work("planted-call-1.html")
        if os.path.lexists(target):
            os.remove(target)
        os.symlink(victim, target)
        r = run(["--summary", "--html", page, call_fleet_file()])
        self.assertEqual(r.returncode, 3)
        self.assertIn("planted-call-1.html: is a link", r.stderr.decode())
        with open(victim) as f:
            self.assertEqual(f.read(), "keep")

    def test_fleet_page_answers_the_fleet_questions_and_renders(self):
        page = work("fleetq.html")
        r = run(["--summary", "--by", "client_version", "--compare", "client_version=1.0,client_version=2.0",
                 "--html", page, call_fleet_file()])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, b"", "with a page and no --json, the summary goes to the page only")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertNotIn("<script", html.lower())
        self.assertNotRegex(html, r"src\s*=", "nothing loaded from outside")
        links = re.findall(r'href="([^"]+)"', html)
        self.assertEqual(links, [f"./fleetq-call-{n}.html" for n in range(1, 21)], "only the worst calls' own pages")
        self.assertIn('<p class="headline bad">25 of 100 calls bad (25.0%)</p>', html)
        # Connect times 1 to 100 ms: nearest rank gives 50, 90 and 99, with units.
        row = html.split("<td>audio connected after</td>")[1].split("</tr>")[0]
        self.assertEqual(re.findall(r'class="n">([^<]*)<', row)[:4], ["100", "50 ms", "90 ms", "99 ms"])
        measures = json.loads(run(["--summary", "--json", "--by", "day", call_fleet_file()]).stdout)
        keys = list(measures["all"]["measures"])
        # One CDF per measure for the fleet, and one more per measure for the comparison.
        self.assertEqual(re.findall(r'<svg class="cdf" data-field="([^"]+)"', html), keys + keys)
        cdf = html.split('<svg class="cdf" data-field="connect"')[1].split("</svg>")[0]
        ticks = re.findall(r'text-anchor="middle">(\d+)</text>', cdf)
        self.assertEqual(ticks, ["0", "20", "40", "60", "80", "100"], "round bins up to the p99")
        self.assertRegex(html, r"<h2>By client version</h2>")
        self.assertIn("<td>1.0</td>", html.split("<h2>By client version</h2>")[1])
        self.assertIn("client version 1.0 against client version 2.0", html)
        # Two days: a line each for the bad share and every measure.
        self.assertEqual(re.findall(r'<svg class="days" data-field="([^"]+)"', html), ["bad"] + keys)
        # The worst: the Engine bit fails one check; the slowest connect of those comes first.
        worst = re.findall(r'<a href="[^"]+">([^<]+)</a>', html)
        self.assertEqual(worst[:3], ["c100", "c96", "c92"])
        with open(work("fleetq-call-1.html"), encoding="utf-8") as f:
            first = f.read()
        self.assertIn("call c100 (client 2.0", first)
        self.assertIn("AudioErr", first)
        if ARGS.chromium is None:
            return
        self.screenshot(page, work("fleetq.png"))
        d = chromium("--dump-dom", page)
        self.assertEqual(d.returncode, 0, d.stderr.decode(errors="replace")[-2000:])
        dom = d.stdout.decode("utf-8")
        self.assertEqual(dom.count('<svg class="cdf"'), 2 * len(keys))
        self.assertEqual(dom.count('<svg class="days"'), 1 + len(keys))


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--make-records", required=True)
    p.add_argument("--emulator", default="")
    p.add_argument("--workdir", required=True)
    p.add_argument("--chromium", default=None)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
