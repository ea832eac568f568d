#!/usr/bin/env python3
"""Prints Google Benchmark JSON (stdin) as one table: name, real and CPU time, then the counters."""
import json
import sys


def human(value):
    for unit, scale in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if abs(value) >= scale:
            return f"{value / scale:.3g}{unit}"
    return f"{value:.4g}"


def main():
    data = json.load(sys.stdin)
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
            "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message"}
    rows = []
    for b in data.get("benchmarks", []):
        counters = []
        for key, value in b.items():
            if key in skip or not isinstance(value, (int, float)):
                continue
            name = {"bytes_per_second": "B/s", "items_per_second": "items/s"}.get(key, key)
            counters.append(f"{name}={human(value)}")
        if b.get("error_occurred"):
            counters.append("ERROR: " + b.get("error_message", ""))
        unit = b.get("time_unit", "ns")
        rows.append((b["name"], f"{b['real_time']:.4g} {unit}", f"{b['cpu_time']:.4g} {unit}",
                     str(b.get("iterations", "")), "  ".join(counters)))
    head = ("benchmark", "time", "cpu", "iterations", "figures")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(4)]
    line = lambda r: "  ".join(r[i].ljust(widths[i]) for i in range(4)) + "  " + r[4]
    print(line(head))
    print("-" * (sum(widths) + 8 + 20))
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main()
