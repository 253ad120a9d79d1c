#!/usr/bin/env python3
"""Runs one benchmark program twice and checks how many times it measured.

Without --benchmark_repetitions the programs repeat each benchmark three
times; with it, the count given on the command line holds.
"""
import json
import os
import subprocess
import sys
import tempfile


def measured_runs(program, extra):
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "runs.json")
        subprocess.run(
            [program, "--benchmark_filter=" + sys.argv[2], "--benchmark_min_time=0.001",
             "--benchmark_out_format=json", "--benchmark_out=" + report] + extra,
            check=True, capture_output=True, text=True)
        with open(report) as f:
            document = json.load(f)
    return sum(1 for b in document["benchmarks"] if b.get("run_type") == "iteration")


def main():
    program = sys.argv[1]
    for extra, expected in (([], 3), (["--benchmark_repetitions=2"], 2),
                            (["--benchmark_repetitions=5"], 5)):
        runs = measured_runs(program, extra)
        if runs != expected:
            print(f"{extra or 'default'}: {runs} runs measured, {expected} expected")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
