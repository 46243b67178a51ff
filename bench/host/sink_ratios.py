#!/usr/bin/env python3
"""Ratios from host_sink_bench's JSON output (--benchmark_out=FILE), medians when repeated.

Prints, per thread count and flush mode, the OnLog time of each queued variant over the
blocking file listener's (below 1: the queued sink costs the logging thread less): sustained
logging (the Wait policy then runs at the writer's pace) and bursts the writer keeps up with."""
import json
import re
import sys
from collections import defaultdict


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    have_medians = any(r.get("aggregate_name") == "median" for r in runs)
    times = defaultdict(dict)  # (threads, flush) -> variant -> ns per call
    dropped = {}
    for r in runs:
        if have_medians and r.get("aggregate_name") != "median":
            continue
        if not have_medians and r.get("run_type", "iteration") != "iteration":
            continue
        m = re.match(r"BM_(\w+?)_(Flush|NoFlush)/.*threads:(\d+)", r.get("run_name", r["name"]))
        if not m:
            continue
        variant, flush, threads = m.group(1), m.group(2), int(m.group(3))
        times[(threads, flush)][variant] = r["real_time"]
        if "dropped_share" in r:
            dropped[(threads, flush, variant)] = r["dropped_share"]
    for key in sorted(times):
        t = times[key]
        if "Blocking" not in t:
            continue
        print(f"threads {key[0]}, {key[1]}: blocking {t['Blocking']:.1f} ns")
        for variant in ("QueuedWait", "QueuedDrop"):
            if variant in t:
                share = dropped.get((key[0], key[1], variant))
                note = f", {share * 100:.1f}% dropped" if share else ""
                print(f"  sustained {variant}/Blocking {t[variant] / t['Blocking']:6.3f}   ({t[variant]:.1f} ns{note})")
        if "BurstQueued" in t and "BurstBlocking" in t:
            print(f"  bursts    Queued/Blocking     {t['BurstQueued'] / t['BurstBlocking']:6.3f}   "
                  f"({t['BurstQueued']:.1f} ns / {t['BurstBlocking']:.1f} ns)")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
