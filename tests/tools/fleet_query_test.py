#!/usr/bin/env python3
"""The query pack against kez-report --summary --by: one fleet loaded into SQLite, PostgreSQL
and a two-shard ClickHouse cluster, every query of the pack run in each, and every answer
compared with the tool's, number for number. Starts its own servers (servers/servers.py) on
loopback and stops them; exits 77 (skipped) only when a server binary is missing.
--running FILE uses servers a servers.json describes instead, and prints the query times."""
import argparse
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import time
import unittest
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "servers"))
import started  # noqa: E402  (beside servers.py)

ARGS = None
SERVERS = {}
ENGINES = ("sqlite", "postgresql", "clickhouse")
VERSIONS = ("5.3.0", "5.2.0")


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, check=False, **kw)


def cell(c):
    """One answer's cell as text: the engines print numbers and NULL each their own way."""
    if c is None or c == "\\N":
        return None
    if isinstance(c, float) or (isinstance(c, str) and "." in c):
        try:
            return f"{float(c):.6f}"
        except ValueError:
            return c
    try:
        return str(int(c))
    except (TypeError, ValueError):
        return str(c)


def rows_of(rows):
    return [tuple(cell(c) for c in r) for r in rows]


def sql_of(engine, name):
    with open(os.path.join(ARGS.queries, engine, name), encoding="utf-8") as f:
        sql = f.read()
    if engine == "clickhouse":
        sql = sql.replace("{version_a}", VERSIONS[0]).replace("{version_b}", VERSIONS[1])
    return sql


def ask(engine, name):
    sql = sql_of(engine, name)
    started = time.monotonic()
    if engine == "sqlite":
        with sqlite3.connect(ARGS.sqlite_path) as db:
            rows = db.execute(sql, {"version_a": VERSIONS[0], "version_b": VERSIONS[1]}).fetchall()
    elif engine == "postgresql":
        r = run(["psql", SERVERS["postgresql"], "-X", "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                 "-v", f"version_a={VERSIONS[0]}", "-v", f"version_b={VERSIONS[1]}"], input=sql.encode())
        if r.returncode != 0:
            raise AssertionError(name + ": " + r.stderr.decode())
        rows = [tuple(None if c == "" else c for c in line.split("\t")) for line in r.stdout.decode().splitlines()]
    else:
        host = urllib.parse.urlparse(SERVERS["clickhouse"][0]).netloc
        body = sql.strip().rstrip(";") + " FORMAT TabSeparated"
        req = urllib.request.Request(f"http://{host}/", data=body.encode())
        try:
            with urllib.request.urlopen(req, timeout=600) as r:
                text = r.read().decode()
        except urllib.error.HTTPError as e:
            raise AssertionError(name + ": " + e.read().decode()) from e
        rows = [tuple(line.split("\t")) for line in text.splitlines()]
    TIMES.setdefault(name, {})[engine] = time.monotonic() - started
    return rows_of(rows)


TIMES = {}


def tool_answer(*args):
    started = time.monotonic()
    r = run([ARGS.tool, "--summary", "--json", *args, ARGS.fleet])
    if r.returncode != 0:
        raise AssertionError(r.stderr.decode())
    TIMES.setdefault("kez-report " + " ".join(args), {})["kez-report"] = time.monotonic() - started
    return json.loads(r.stdout.decode())


def percentile_rows(groups, fields):
    out = []
    for g in groups:
        key = [g["key"][f] if "key" in g else g["value"] for f in fields]
        for m, v in g["measures"].items():
            if v["count"]:
                out.append(tuple(cell(c) for c in (*key, m, v["count"], v["p50"], v["p90"], v["p99"])))
    return sorted(out, key=repr)


class QueryPack(unittest.TestCase):
    def test_percentiles_per_field_agree_everywhere(self):
        for field in ("day", "client_version", "platform", "region", "network"):
            want = percentile_rows(tool_answer("--by", field)["groups"], [field])
            self.assertTrue(want, field)
            for engine in ENGINES:
                got = sorted(ask(engine, f"percentiles_by_{field}.sql"), key=repr)
                self.assertEqual(got, want, (engine, field))

    def test_bad_share_by_day_and_version_agrees_and_follows_the_verdict(self):
        answer = tool_answer("--by", "day,client_version")
        want = sorted((cell(g["key"]["day"]), cell(g["key"]["client_version"]), cell(g["with_data"]), cell(g["bad"]))
                      for g in answer["groups"] if g["with_data"])
        self.assertTrue(any(w[3] != "0" for w in want))
        for engine in ENGINES:
            got = ask(engine, "bad_share_by_day_client_version.sql")
            self.assertEqual(sorted(r[:4] for r in got), want, engine)
            for r in got:
                self.assertAlmostEqual(float(r[4]), 100.0 * int(r[3]) / int(r[2]), places=6)
        # The rules written as SQL find the calls the tool's verdict finds bad, no more.
        with sqlite3.connect(ARGS.sqlite_path) as db:
            bad = db.execute("SELECT count(*) FROM calls WHERE verdict = 'bad'").fetchone()[0]
        self.assertEqual(sum(int(w[3]) for w in want), bad)

    def test_worst_calls_agree_in_order(self):
        worst = tool_answer("--by", "client_version")["worst"]
        self.assertEqual(len(worst), 20)
        keys = ("connect", "audio_loss", "jitter", "frame_rate", "bit_rate")
        want = [tuple(cell(c) for c in (w["call_id"], "bad", w["failed_checks"], *(w[k] for k in keys)))
                for w in worst]
        for engine in ENGINES:
            self.assertEqual(ask(engine, "worst_calls.sql"), want, engine)

    def test_version_against_version_agrees(self):
        answer = tool_answer("--compare", f"client_version={VERSIONS[0]},client_version={VERSIONS[1]}")
        sides = answer["compare"]
        self.assertEqual([s["value"] for s in sides], list(VERSIONS))
        want = percentile_rows(sides, ["client_version"])
        want_bad = sorted((cell(s["value"]), cell(s["with_data"]), cell(s["bad"])) for s in sides)
        # The regression is there to be found.
        self.assertGreater(int(sides[0]["bad"]) / sides[0]["with_data"], int(sides[1]["bad"]) / sides[1]["with_data"])
        for engine in ENGINES:
            self.assertEqual(sorted(ask(engine, "compare_versions.sql"), key=repr), want, engine)
            self.assertEqual(sorted(r[:3] for r in ask(engine, "compare_versions_bad_share.sql")), want_bad, engine)


def load(url):
    r = run([ARGS.tool, "--load", url, ARGS.fleet])
    if r.returncode != 0:
        raise SystemExit(f"--load {url}: {r.stderr.decode()}")
    print(url.split(":")[0] + ": " + r.stdout.decode().strip(), file=sys.stderr)


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--demo", required=True)
    p.add_argument("--servers", required=True)
    p.add_argument("--queries", required=True)
    p.add_argument("--workdir", required=True)
    p.add_argument("--calls", type=int, default=4000)
    p.add_argument("--fleet", help="an existing call file instead of a new one")
    p.add_argument("--running", help="servers.json of servers already running")
    ARGS, rest = p.parse_known_args()
    w = ARGS.workdir
    ARGS.sqlite_path = os.path.join(w, "fleet.db")
    for f in ("fleet.calls", "fleet.db", "fleet.db-wal", "fleet.db-shm"):
        if os.path.exists(os.path.join(w, f)):
            os.remove(os.path.join(w, f))
    if not ARGS.fleet:
        ARGS.fleet = os.path.join(w, "fleet.calls")
        r = run([ARGS.demo, "--fleet", str(ARGS.calls), "--days", "6", "--seed", "23", "--threads", "4",
                 "--out", ARGS.fleet])
        assert r.returncode == 0, r.stderr
    servers_dir = os.path.join(w, "servers")
    if ARGS.running:
        with open(ARGS.running, encoding="utf-8") as f:
            SERVERS.update(json.load(f))
    else:
        urls = started.start_or_exit(ARGS.servers, servers_dir)
        SERVERS.update(urls)
    ok = False
    try:
        if ARGS.running:
            # Servers used before: a fresh table in each.
            run(["psql", SERVERS["postgresql"], "-X", "-c", "DROP TABLE IF EXISTS calls"])
            for url in SERVERS["clickhouse"]:
                host = urllib.parse.urlparse(url).netloc
                for t in ("calls", "calls_local"):
                    urllib.request.urlopen(urllib.request.Request(
                        f"http://{host}/", data=f"DROP TABLE IF EXISTS default.{t}".encode())).read()
        load("sqlite:" + ARGS.sqlite_path)
        load(SERVERS["postgresql"])
        load(SERVERS["clickhouse"][0] + "?cluster=" + SERVERS["cluster"])
        ok = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result.wasSuccessful()
        for name, t in sorted(TIMES.items()):
            print(f"{name:45s} " + "  ".join(f"{k} {v:.2f} s" for k, v in sorted(t.items())), file=sys.stderr)
    finally:
        if not ARGS.running:
            started.stop(ARGS.servers, servers_dir, failed=not ok)
            shutil.rmtree(servers_dir, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
