#!/usr/bin/env python3
"""A fleet from kez-demo loaded by kez-report into SQLite, PostgreSQL and a two-shard
ClickHouse cluster, twice each: typed columns, NULLs, no duplicates, and the same answers
from all three. Starts its own servers (servers/servers.py) on loopback and stops them;
exits 77 (skipped) only when a server binary is missing."""
import argparse
import json
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "servers"))
import started  # noqa: E402  (beside servers.py)

ARGS = None
SERVERS = {}


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, check=False, **kw)


def kez_report(*args):
    return run([ARGS.tool, *args])


def ch_query(url, sql):
    host = urllib.parse.urlparse(url).netloc
    req = urllib.request.Request(f"http://{host}/", data=(sql + " FORMAT TabSeparated").encode())
    with urllib.request.urlopen(req, timeout=120) as r:
        text = r.read().decode()
    return [tuple(tsv_cell(c) for c in line.split("\t")) for line in text.splitlines()]


def tsv_cell(text):
    """A cell of ClickHouse's TabSeparated output, its backslash escapes undone."""
    if text == "\\N":
        return None
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "n": "\n", "r": "\r", "0": "\0", "b": "\b", "f": "\f"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def pg_query(sql):
    r = run(["psql", SERVERS["postgresql"], "-X", "-At", "-F", "\t", "-c", sql])
    if r.returncode != 0:
        raise AssertionError(r.stderr.decode())
    return [tuple(line.split("\t")) for line in r.stdout.decode().splitlines()]


def normal(rows):
    """Rows as text with numbers rounded, NULL as None: the engines print them differently."""
    out = []
    for row in rows:
        cells = []
        for c in row:
            if c is None or c in ("\\N", ""):
                cells.append(None)
                continue
            try:
                f = float(c)
                cells.append(f"{f:.6f}")
            except (TypeError, ValueError):
                cells.append(str(c))
        out.append(tuple(cells))
    return out


class FleetLoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        w = ARGS.workdir
        cls.fleet = os.path.join(w, "fleet.calls")
        for f in ("fleet.calls", "fleet.db", "fleet.db-wal", "fleet.db-shm"):
            if os.path.exists(os.path.join(w, f)):
                os.remove(os.path.join(w, f))
        r = run([ARGS.demo, "--fleet", "3000", "--days", "5", "--seed", "11", "--threads", "4", "--out", cls.fleet])
        assert r.returncode == 0, r.stderr
        # A torn append in the middle of the file, as a host that died mid-write leaves it.
        with open(cls.fleet, "rb") as f:
            data = f.read()
        torn = data.index(b"K\xd9CF", 200000)
        with open(cls.fleet, "wb") as f:
            f.write(data[:torn] + data[torn:torn + 300] + data[torn:])
        # Bare records: one call of the demo, and one with nothing measured.
        cls.bare = os.path.join(w, "bare.bin")
        r = run([ARGS.demo, "--quiet", "--out", cls.bare], cwd=w)
        assert r.returncode == 0, r.stderr
        with open(cls.bare, "ab") as f:
            f.write(bytes(384))
        cls.sqlite = "sqlite:" + os.path.join(w, "fleet.db")
        cls.ch = SERVERS["clickhouse"][0] + "?cluster=" + SERVERS["cluster"]
        cls.loads = {}
        for url in (cls.sqlite, SERVERS["postgresql"], cls.ch):
            cls.loads[url] = [kez_report("--load", url, cls.fleet, cls.bare) for _ in range(2)]
        r = kez_report("--json", cls.fleet)
        cls.verdicts = [json.loads(line)["verdict"]["status"] for line in r.stdout.decode().splitlines()]

    def query(self, engine, sql):
        if engine == "sqlite":
            with sqlite3.connect(self.sqlite[len("sqlite:"):]) as db:
                return db.execute(sql).fetchall()
        if engine == "postgresql":
            return pg_query(sql)
        return ch_query(SERVERS["clickhouse"][0], sql)

    def test_twice_adds_nothing_and_the_damage_is_reported(self):
        calls = len(self.verdicts) + 2
        self.assertEqual(len(self.verdicts), 3000)
        for url, (first, second) in self.loads.items():
            self.assertEqual(first.returncode, 0, (url, first.stderr))
            self.assertEqual(second.returncode, 0, (url, second.stderr))
            self.assertIn(f"{calls} calls read: {calls} added, 0 already there", first.stdout.decode(), url)
            self.assertIn(f"{calls} calls read: 0 added, {calls} already there", second.stdout.decode(), url)
            self.assertIn("skipped 1 damaged or torn frame", first.stderr.decode(), url)
        for engine in ("sqlite", "postgresql", "clickhouse"):
            rows = normal(self.query(engine, "SELECT count(*), count(DISTINCT call_id) FROM calls"))
            self.assertEqual(rows, normal([(calls, calls)]), engine)

    def test_every_shard_holds_part_and_the_distributed_table_all(self):
        counts = [int(ch_query(url, "SELECT count() FROM default.calls_local")[0][0]) for url in SERVERS["clickhouse"]]
        self.assertTrue(all(c > 0 for c in counts), counts)
        self.assertEqual(sum(counts), len(self.verdicts) + 2)

    def test_columns_are_typed(self):
        sqlite_types = self.query("sqlite", "SELECT typeof(call_id), typeof(start_utc), typeof(duration_s), "
                                  "typeof(audio_connected_after_ms), typeof(video_receive_loss_hist_0pct_pct) "
                                  "FROM calls WHERE call_id = 's11-1'")
        self.assertEqual(sqlite_types, [("text", "text", "real", "integer", "real")])
        pg_types = dict(pg_query("SELECT column_name, data_type FROM information_schema.columns "
                                 "WHERE table_name = 'calls'"))
        ch_types = dict(ch_query(SERVERS["clickhouse"][0], "SELECT name, type FROM system.columns "
                                 "WHERE database = 'default' AND table = 'calls'"))
        want = {"call_id": ("text", "String"), "start_utc": ("timestamp without time zone", "Nullable(DateTime('UTC'))"),
                "duration_s": ("double precision", "Nullable(Float64)"),
                "audio_connected_after_ms": ("bigint", "Nullable(Int64)"),
                "video_receive_loss_hist_0pct_pct": ("double precision", "Nullable(Float64)")}
        for column, (pg, ch) in want.items():
            self.assertEqual(pg_types[column], pg, column)
            self.assertEqual(ch_types[column], ch, column)
        # A numeric comparison, not a text one: "10" > "5" holds.
        for engine in ("sqlite", "postgresql", "clickhouse"):
            loss = [int(r[0]) for r in self.query(engine, "SELECT mean_video_receive_loss_pct FROM calls "
                                                  "WHERE mean_video_receive_loss_pct > 5")]
            self.assertTrue(loss and min(loss) > 5, engine)

    def test_nulls_where_nothing_was_measured(self):
        sql = ("SELECT count(*) - count(start_utc), count(*) - count(audio_connected_after_ms), "
               "count(*) - count(video_packets_received), count(*) - count(tags) FROM calls")
        answers = {e: normal(self.query(e, sql)) for e in ("sqlite", "postgresql", "clickhouse")}
        # The two bare records have no start and no tags; the empty one measured nothing.
        self.assertEqual(answers["sqlite"], normal([(2, 1, 1, 2)]))
        self.assertEqual(answers["postgresql"], answers["sqlite"])
        self.assertEqual(answers["clickhouse"], answers["sqlite"])
        sql = "SELECT verdict FROM calls WHERE video_packets_received IS NULL"
        for engine in ("sqlite", "postgresql", "clickhouse"):
            self.assertEqual(normal(self.query(engine, sql)), [("no data",)], engine)

    def test_the_three_engines_answer_alike(self):
        day = {"sqlite": "date(start_utc)", "postgresql": "to_char(start_utc, 'YYYY-MM-DD')",
               "clickhouse": "toString(toDate(start_utc))"}
        bad = {"sqlite": "verdict = 'bad'", "postgresql": "(verdict = 'bad')::int", "clickhouse": "verdict = 'bad'"}
        questions = [
            "SELECT client_version, network, count(*), sum({bad}), avg(audio_send_jitter_over_100_ms_pct), "
            "sum(video_packets_received), avg(mean_video_receive_loss_pct) FROM calls "
            "WHERE client_version IS NOT NULL GROUP BY client_version, network ORDER BY client_version, network",
            "SELECT {day}, count(*), sum(duration_s) FROM calls WHERE start_utc IS NOT NULL "
            "GROUP BY {day} ORDER BY {day}",
            "SELECT call_id, audio_send_jitter_over_100_ms_pct FROM calls WHERE call_id LIKE 's11-%' "
            "ORDER BY audio_send_jitter_over_100_ms_pct DESC, call_id LIMIT 20",
        ]
        for q in questions:
            answers = {e: normal(self.query(e, q.format(day=day[e], bad=bad[e])))
                       for e in ("sqlite", "postgresql", "clickhouse")}
            self.assertTrue(answers["sqlite"], q)
            self.assertEqual(answers["postgresql"], answers["sqlite"], q)
            self.assertEqual(answers["clickhouse"], answers["sqlite"], q)
        # The table's verdicts are the tool's.
        for engine in ("sqlite", "postgresql", "clickhouse"):
            rows = self.query(engine, f"SELECT sum({bad[engine]}) FROM calls WHERE call_id LIKE 's11-%'")
            self.assertEqual(int(rows[0][0]), self.verdicts.count("bad"), engine)
        # The regression the fleet carries is there to find.
        rows = self.query("sqlite", "SELECT client_version, avg(verdict = 'bad') FROM calls "
                          "WHERE network = 'cellular' GROUP BY client_version")
        share = dict(rows)
        self.assertGreater(share["5.3.0"], 2 * max(v for k, v in share.items() if k != "5.3.0"))


def crc32c(data):
    crc = 0xFFFFFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def call_frame(call_id, tags=()):
    """One call of a call report file, nothing measured; the texts are bytes, as any writer
    may leave them."""
    def text(t):
        return bytes([len(t)]) + t
    body = bytes(384) + struct.pack("<QI", 1767225600000, 60000) + text(call_id)
    body += b"".join(text(t) for t in (b"5.1", b"linux", b"eu", b"wifi")) + bytes([len(tags)])
    body += b"".join(text(k) + text(v) for k, v in tags)
    return b"K\xd9CF" + struct.pack("<HHII", 1, 16, 16 + len(body), crc32c(body)) + body


FFFD = "\ufffd"
# A call id as a call file holds it, and as every engine must hold it: well-formed UTF-8
# without NUL, everything else as it was.
OUTSIDE_IDS = [
    (b"nul\x00byte", "nul" + FFFD + "byte"),
    (b"latin-1 caf\xe9", "latin-1 caf" + FFFD),
    (b"cut \xe2\x82", "cut " + FFFD + FFFD),
    (b"tab\tlf\ncr\rbackslash\\", "tab\tlf\ncr\rbackslash\\"),
    (b"bel\x07bs\x08ff\x0cesc\x1b[2J", "bel\x07bs\x08ff\x0cesc\x1b[2J"),
    (b"quote ' \" ;--", "quote ' \" ;--"),
]


class OutsideText(unittest.TestCase):
    """Call ids and tags with anything in them load into every engine, twice without a
    duplicate, and come back as they went in, made well-formed."""

    def test_any_bytes_load_and_read_back(self):
        path = os.path.join(ARGS.workdir, "outside.calls")
        with open(path, "wb") as f:
            for raw, _ in OUTSIDE_IDS:
                f.write(call_frame(raw, tags=[(b"k", b"v\t\\\"\xff")]))
        pg = SERVERS["postgresql"].rsplit("/", 1)[0] + "/outside"
        pg_query("DROP DATABASE IF EXISTS outside")
        pg_query("CREATE DATABASE outside")
        host = urllib.parse.urlparse(SERVERS["clickhouse"][0]).netloc
        drop = "DROP DATABASE IF EXISTS outside ON CLUSTER " + SERVERS["cluster"]
        urllib.request.urlopen(urllib.request.Request(f"http://{host}/", data=drop.encode()), timeout=120).read()
        sqlite_path = os.path.join(ARGS.workdir, "outside.db")
        if os.path.exists(sqlite_path):
            os.remove(sqlite_path)
        urls = {"sqlite": "sqlite:" + sqlite_path, "postgresql": pg,
                "clickhouse": SERVERS["clickhouse"][0].rsplit("/", 1)[0] + "/outside?cluster=" + SERVERS["cluster"]}
        hexed = {"sqlite": "lower(hex({}))", "postgresql": "encode(convert_to({}, 'UTF8'), 'hex')",
                 "clickhouse": "lower(hex({}))"}
        n = len(OUTSIDE_IDS)
        for engine, url in urls.items():
            with self.subTest(engine):
                first, second = kez_report("--load", url, path), kez_report("--load", url, path)
                self.assertEqual(first.returncode, 0, first.stderr)
                self.assertIn(f"{n} calls read: {n} added, 0 already there", first.stdout.decode())
                self.assertIn(f"{n} calls read: 0 added, {n} already there", second.stdout.decode())
                sql = "SELECT {}, {} FROM {}".format(hexed[engine].format("call_id"), hexed[engine].format("tags"),
                                                     "outside.calls" if engine == "clickhouse" else "calls")
                if engine == "sqlite":
                    with sqlite3.connect(sqlite_path) as db:
                        rows = db.execute(sql).fetchall()
                elif engine == "postgresql":
                    r = run(["psql", pg, "-X", "-At", "-F", "\t", "-c", sql])
                    rows = [tuple(line.split("\t")) for line in r.stdout.decode().splitlines()]
                else:
                    rows = ch_query(SERVERS["clickhouse"][0], sql)
                ids = sorted(bytes.fromhex(i).decode("utf-8") for i, _ in rows)
                self.assertEqual(ids, sorted(want for _, want in OUTSIDE_IDS))
                for _, tags in rows:
                    self.assertEqual(json.loads(bytes.fromhex(tags).decode("utf-8")), {"k": "v\t\\\"" + FFFD})


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--demo", required=True)
    p.add_argument("--servers", required=True)
    p.add_argument("--workdir", required=True)
    ARGS, rest = p.parse_known_args()
    servers_dir = os.path.join(ARGS.workdir, "servers")
    urls = started.start_or_exit(ARGS.servers, servers_dir)
    ok = False
    try:
        SERVERS.update(urls)
        ok = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result.wasSuccessful()
    finally:
        started.stop(ARGS.servers, servers_dir, failed=not ok)
    shutil.rmtree(servers_dir, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
