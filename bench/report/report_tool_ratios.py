#!/usr/bin/env python3
"""kez-report over a large file of records, side by side with reading the file and with a
plain printf decoder (printf_decoder: an fread and a printf per value, the CSV's columns).
Rounds are interleaved, every run writes to /dev/null, and the table gives the medians with
the ratios to both peers.

    build/linux/bench/report/make_bench_records, printf_decoder and tools/kez-report/kez-report:
    python3 bench/report/report_tool_ratios.py --build build/linux [--records 1000000] [--rounds 5]
        [--callgrind 10000] [--before OLD_KEZ_REPORT]

--callgrind N adds the instructions per record of each form, counted by callgrind over the
first N records (startup and the final output included, so a little high). --before adds
the rows of an earlier kez-report build, run in the same rounds, with the ratio after/before."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

RECORD = 384


def timed(cmd):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(cmd, stdout=null, check=True)
        return time.perf_counter() - start


def output_bytes(cmd):
    return len(subprocess.run(cmd, stdout=subprocess.PIPE, check=True).stdout)


def instructions(cmd, workdir):
    out = os.path.join(workdir, "callgrind.out")
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + cmd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    for line in r.stderr.decode().splitlines():
        if "refs:" in line:
            return int(line.split("refs:")[1].replace(",", "").strip())
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True, help="the build folder, e.g. build/linux")
    p.add_argument("--records", type=int, default=1_000_000)
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--workdir", default=None, help="where the record file goes (default: a temporary folder)")
    p.add_argument("--callgrind", type=int, default=0, metavar="N")
    p.add_argument("--before", default=None, metavar="KEZ_REPORT",
                   help="an earlier kez-report build, run in the same rounds for a before/after table")
    args = p.parse_args()

    tool = os.path.join(args.build, "tools/kez-report/kez-report")
    peer = os.path.join(args.build, "bench/report/printf_decoder")
    make = os.path.join(args.build, "bench/report/make_bench_records")
    workdir = args.workdir or tempfile.mkdtemp(prefix="kez-report-bench-")
    data = os.path.join(workdir, "records-%d.bin" % args.records)
    if not os.path.exists(data) or os.path.getsize(data) != args.records * RECORD:
        subprocess.run([make, str(args.records), data], check=True)
    # The file stays in the page cache for every run, as a second reading would find it.
    timed(["cat", data])

    cases = [
        ("read the file (cat)", ["cat", data], False),
        ("printf decoder, CSV", [peer, data], False),
        ("kez-report --summary", [tool, "--summary", data], True),
        ("kez-report --csv", [tool, "--csv", data], True),
        ("kez-report --json", [tool, "--json", data], True),
        ("kez-report --json --compact", [tool, "--json", "--compact", data], True),
        # The fleet questions read the calls table's values, from fully decoded records.
        ("kez-report --summary --by platform", [tool, "--summary", "--by", "platform", data], True),
    ]
    if args.before:
        cases += [("before: kez-report " + " ".join(cmd[1:-1]), [args.before] + cmd[1:], True)
                  for name, cmd, ours in cases[2:5]]
    times = {name: [] for name, _, _ in cases}
    for _ in range(args.rounds):
        for name, cmd, _ in cases:
            times[name].append(timed(cmd))

    sample = os.path.join(workdir, "sample-1000.bin")
    with open(data, "rb") as f, open(sample, "wb") as s:
        s.write(f.read(1000 * RECORD))
    read = statistics.median(times[cases[0][0]])
    printf = statistics.median(times[cases[1][0]])
    print("%d records (%d MB), %d rounds, medians (min-max)" % (args.records, args.records * RECORD // 10**6,
                                                               args.rounds))
    head = "| case | seconds | min-max | x the printf decoder | x the file read | output bytes/record |"
    if args.callgrind:
        head += " instructions/record |"
    print(head)
    print("|" + "---|" * (head.count("|") - 1))
    for name, cmd, ours in cases:
        t = times[name]
        m = statistics.median(t)
        size = "%.0f" % (output_bytes(cmd[:-1] + [sample]) / 1000) if "summary" not in name and cmd[0] != "cat" else "-"
        if name.startswith("before: "):
            after = statistics.median(times[name[len("before: "):]])
            name += " (after/before %.3f)" % (after / m)
        row = "| %s | %.3f | %.3f-%.3f | %.2f | %.1f | %s |" % (name, m, min(t), max(t), m / printf, m / read, size)
        if args.callgrind:
            n = min(args.callgrind, args.records)
            part = os.path.join(workdir, "sample-cg.bin")
            with open(data, "rb") as f, open(part, "wb") as s:
                s.write(f.read(n * RECORD))
            count = instructions(cmd[:-1] + [part], workdir) if name != cases[0][0] else None
            row += " %s |" % ("%.0f" % (count / n) if count else "-")
        print(row)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
