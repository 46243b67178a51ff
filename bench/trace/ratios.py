#!/usr/bin/env python3
"""Ratios from trace_log_bench's JSON output (--benchmark_out=FILE), medians when repeated.

Prints, per thread count, ours/spdlog for each case both sides have, ours/floor for the
message above the threshold, rejected/delivered for the module filter, and how the aggregate
cost per delivered line at each thread count compares with one thread."""
import os
import sys
from collections import defaultdict

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from bench_results import matching_runs  # noqa: E402


def main(path):
    times = defaultdict(dict)   # threads -> name -> ns per message
    allocs = defaultdict(dict)
    for m, r in matching_runs(path, r"BM_(\w+?)/(?:(\d+)/)?(?:(\d+)/)?.*threads:(\d+)"):
        name, threads = m.group(1), int(m.group(4))
        name += "".join("_" + a for a in (m.group(2), m.group(3)) if a)
        times[threads][name] = r["real_time"]
        if "allocs_per_msg" in r:
            allocs[threads][name] = r["allocs_per_msg"]
    pairs = [
        ("above threshold, ours/spdlog", "Ours_AboveThreshold", "Spdlog_AboveThreshold"),
        ("above threshold, ours/floor", "Ours_AboveThreshold", "Floor_EmptyExportedCall"),
        ("spdlog disabled/floor", "Spdlog_AboveThreshold", "Floor_EmptyExportedCall"),
        ("delivered, ours/spdlog", "Ours_Delivered", "Spdlog_Delivered"),
        ("through 2+2 filters, ours/spdlog", "Ours_DeliveredThroughFilters", "Spdlog_Delivered"),
        ("module-rejected/delivered, ours", "Ours_RejectedByModuleFilter", "Ours_Delivered"),
        ("2+2 filters/no filter, ours", "Ours_DeliveredThroughFilters", "Ours_Delivered"),
        ("20+20 excludes/no filter, ours", "Ours_DeliveredThroughExcludeLists_20", "Ours_Delivered"),
        ("100+100 excludes/no filter, ours", "Ours_DeliveredThroughExcludeLists_100", "Ours_Delivered"),
        ("10k ASCII, 100+100/none", "Ours_LongLine_1_1", "Ours_LongLine_1_0"),
        ("10k Cyrillic, 100+100/none", "Ours_LongLine_0_1", "Ours_LongLine_0_0"),
        ("10k Cyrillic/ASCII, 100+100", "Ours_LongLine_0_1", "Ours_LongLine_1_1"),
        ("10k ASCII, 100+100 Cyrillic/none", "Ours_LongLine_1_2", "Ours_LongLine_1_0"),
        ("10k Cyrillic, 100+100 Cyrillic/none", "Ours_LongLine_0_2", "Ours_LongLine_0_0"),
        ("10k Cyrillic/ASCII, 100+100 Cyrillic", "Ours_LongLine_0_2", "Ours_LongLine_1_2"),
        ("10k ASCII, 2+2/none", "Ours_LongLine_1_3", "Ours_LongLine_1_0"),
        ("10k Cyrillic, 2+2/none", "Ours_LongLine_0_3", "Ours_LongLine_0_0"),
        ("10k Cyrillic/ASCII, 2+2", "Ours_LongLine_0_3", "Ours_LongLine_1_3"),
    ]
    single = times.get(1, {})
    for threads in sorted(times):
        t = times[threads]
        print(f"threads {threads}:")
        for label, a, b in pairs:
            if a in t and b in t:
                print(f"  {label:34s} {t[a] / t[b]:6.2f}   ({t[a]:.1f} ns / {t[b]:.1f} ns)")
        for name in ("Ours_Delivered", "Ours_DeliveredThroughFilters"):
            if threads != 1 and name in t and name in single:
                print(f"  {name + ', vs 1 thread':34s} {t[name] / single[name]:6.2f}")
        for name, value in sorted(allocs[threads].items()):
            print(f"  allocations per message, {name:24s} {value:.4f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
