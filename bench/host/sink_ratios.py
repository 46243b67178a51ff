#!/usr/bin/env python3
"""Ratios from host_sink_bench's JSON output (--benchmark_out=FILE), medians when repeated.

Prints, per thread count and flush mode, the OnLog time of each queued variant (crash-safe,
the default, and in memory) over the blocking file listener's (below 1: the queued sink
costs the logging thread less): sustained logging (the Wait policy then runs at the writer's
pace) and bursts the writer keeps up with."""
import os
import sys
from collections import defaultdict

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from bench_results import matching_runs  # noqa: E402


def main(path):
    times = defaultdict(dict)  # (threads, flush) -> variant -> ns per call
    dropped = {}
    for m, r in matching_runs(path, r"BM_(\w+?)_(Flush|NoFlush)/.*threads:(\d+)"):
        variant, flush, threads = m.group(1), m.group(2), int(m.group(3))
        times[(threads, flush)][variant] = r["real_time"]
        if "dropped_share" in r:
            dropped[(threads, flush, variant)] = r["dropped_share"]
    for key in sorted(times):
        t = times[key]
        if "Blocking" not in t:
            continue
        print(f"threads {key[0]}, {key[1]}: blocking {t['Blocking']:.1f} ns")
        for variant in ("QueuedWait", "QueuedWaitInMemory", "QueuedDrop", "QueuedDropInMemory"):
            if variant in t:
                share = dropped.get((key[0], key[1], variant))
                note = f", {share * 100:.1f}% dropped" if share else ""
                print(f"  sustained {variant + '/Blocking':28} {t[variant] / t['Blocking']:6.3f}   ({t[variant]:.1f} ns{note})")
        for variant in ("BurstQueued", "BurstQueuedInMemory"):
            if variant in t and "BurstBlocking" in t:
                print(f"  bursts    {variant[5:] + '/Blocking':28} {t[variant] / t['BurstBlocking']:6.3f}   "
                      f"({t[variant]:.1f} ns / {t['BurstBlocking']:.1f} ns)")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
