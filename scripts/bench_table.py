#!/usr/bin/env python3
"""Prints one table of every benchmark's figures from the results folder that scripts/bench.sh fills:
NAME.json (a Google Benchmark program's own output), NAME.txt (a plain program's output, one line per
figure: "label: ... ratio R (goal G: ...)"), and NAME.status (the program's exit status)."""
import json
import re
import sys
from pathlib import Path

PLAIN = re.compile(r"^(?P<label>[^:]+):.*\bratio (?P<ratio>[0-9.]+)\s+\(goal (?P<goal>[0-9.]+)")


def ratio_text(ratio):
    # A small figure is not shown as nothing.
    return "%.2f" % ratio if ratio == 0 or ratio >= 0.01 else "%.1e" % ratio


def verdict(ratio, goal):
    if ratio is None:
        return "failed"
    if goal is None:
        return "-"
    return "met" if ratio <= goal else "missed"


def google_rows(path):
    rows = []
    for run in json.loads(path.read_text()).get("benchmarks", []):
        if run.get("run_type") == "aggregate":
            continue
        label = run["name"].split("/")[0].removeprefix("BM_")
        if run.get("error_occurred"):
            rows.append((label, None, None, "failed: " + run.get("error_message", ""), ""))
            continue
        for ratio_key, goal_key, suffix in (("ratio", "goal", ""), ("heap_ratio", "heap_goal", " heap")):
            if ratio_key in run:
                # The machine's fresh read, so that figures of two machines can be set side by side.
                note = "fresh read %.0f ms" % run["read_ms"] if "read_ms" in run and not suffix else ""
                rows.append((label + suffix, run[ratio_key], run.get(goal_key), None, note))
    return rows


def plain_rows(path):
    rows = []
    for line in path.read_text(errors="replace").splitlines():
        m = PLAIN.match(line)
        if m:
            rows.append((m["label"].strip(), float(m["ratio"]), float(m["goal"]), None, ""))
    return rows


def main(results):
    table = []
    failed = False
    for status_file in sorted(results.glob("*.status")):
        name = status_file.stem
        status = status_file.read_text().strip()
        json_file, text_file = results / (name + ".json"), results / (name + ".txt")
        rows = google_rows(json_file) if json_file.exists() else plain_rows(text_file) if text_file.exists() else []
        if status != "0" or not rows:
            failed = True
            why = "did not build" if status == "build" else "exit status " + status if status != "0" else "no figures"
            rows.append(("-", None, None, "failed: " + why, ""))
        for label, ratio, goal, error, note in rows:
            table.append((name, label, "-" if ratio is None else ratio_text(ratio),
                          "-" if goal is None else "<= %g" % goal, error or verdict(ratio, goal), note))
            failed = failed or error is not None
    header = ("benchmark", "figure", "ratio", "goal", "met", "note")
    widths = [max(len(r[i]) for r in table + [header]) for i in range(len(header))]
    for row in [header, tuple("-" * w for w in widths)] + table:
        print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
