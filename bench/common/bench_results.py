"""Reading Google Benchmark's JSON output (--benchmark_out=FILE) for the ratio scripts."""
import json
import re


def matching_runs(path, pattern):
    """Yields (match, run) for each run whose name matches the regular expression `pattern`:
    the medians when the benchmark was repeated (they stand for their runs), else the plain
    iterations."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    have_medians = any(r.get("aggregate_name") == "median" for r in runs)
    for r in runs:
        if have_medians and r.get("aggregate_name") != "median":
            continue
        if not have_medians and r.get("run_type", "iteration") != "iteration":
            continue
        m = re.match(pattern, r.get("run_name", r["name"]))
        if m:
            yield m, r
