#!/usr/bin/env python3
"""Ratios from trace_log_bench's JSON output (--benchmark_out=FILE), medians when repeated.

Prints, per thread count, ours/spdlog for each case both sides have, ours/floor for the
message above the threshold, and rejected/delivered for the module filter."""
import json
import re
import sys
from collections import defaultdict


def main(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    times = defaultdict(dict)   # threads -> name -> ns per message
    allocs = defaultdict(dict)
    # With --benchmark_repetitions, the medians stand for their runs.
    have_medians = any(r.get("aggregate_name") == "median" for r in runs)
    for r in runs:
        if have_medians and r.get("aggregate_name") != "median":
            continue
        if not have_medians and r.get("run_type", "iteration") != "iteration":
            continue
        m = re.match(r"BM_(\w+?)/.*threads:(\d+)", r.get("run_name", r["name"]))
        if not m:
            continue
        name, threads = m.group(1), int(m.group(2))
        times[threads][name] = r["real_time"]
        if "allocs_per_msg" in r:
            allocs[threads][name] = r["allocs_per_msg"]
    pairs = [
        ("above threshold, ours/spdlog", "Ours_AboveThreshold", "Spdlog_AboveThreshold"),
        ("above threshold, ours/floor", "Ours_AboveThreshold", "Floor_EmptyExportedCall"),
        ("spdlog disabled/floor", "Spdlog_AboveThreshold", "Floor_EmptyExportedCall"),
        ("delivered, ours/spdlog", "Ours_Delivered", "Spdlog_Delivered"),
        ("module-rejected/delivered, ours", "Ours_RejectedByModuleFilter", "Ours_Delivered"),
    ]
    for threads in sorted(times):
        t = times[threads]
        print(f"threads {threads}:")
        for label, a, b in pairs:
            if a in t and b in t:
                print(f"  {label:34s} {t[a] / t[b]:6.2f}   ({t[a]:.1f} ns / {t[b]:.1f} ns)")
        for name, value in sorted(allocs[threads].items()):
            print(f"  allocations per message, {name:24s} {value:.4f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
