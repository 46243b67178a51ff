#!/usr/bin/env python3
"""Ours/spdlog ratios from line_path_bench's JSON output (--benchmark_out=FILE), medians when
repeated (run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true so
the rounds of both sides interleave). One row per case: the kit's time, the peer's, and the
ratio (below 1: the kit is faster)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from bench_results import matching_runs  # noqa: E402


def main(path):
    times = {}
    for m, r in matching_runs(path, r"(\w+?)_(Kit|Spdlog)/(\d+)/.*threads:(\d+)"):
        times[(m.group(1), int(m.group(3)), int(m.group(4)), m.group(2))] = r["real_time"]
    print(f"{'case':14} {'arg':>6} {'thr':>4} {'kit ns':>10} {'spdlog ns':>10} {'ratio':>7}")
    for key in sorted(k for k in times if k[3] == "Kit"):
        peer = times.get(key[:3] + ("Spdlog",))
        if peer:
            kit = times[key]
            print(f"{key[0]:14} {key[1]:>6} {key[2]:>4} {kit:10.1f} {peer:10.1f} {kit / peer:7.2f}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
