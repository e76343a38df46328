#!/usr/bin/env python3
"""Line and branch coverage of each source folder, from the counts a
coverage build's test run left (scripts/test.sh --coverage). Prints the
table and writes it to BUILD/coverage.txt; BUILD/coverage.json keeps gcovr's
figures for each file."""
import json
import os
import subprocess
import sys


def percent(covered, total):
    return f"{100.0 * covered / total:5.1f} %" if total else "    - "


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-coverage")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    summary = os.path.join(build, "coverage.json")
    # The program's own sources only: not the tests, benchmarks and fuzz
    # targets, nor what the build generates. Branches that only an exception
    # thrown by the library or a compiler-made path could take are left out.
    subprocess.run(
        ["gcovr", "--root", root, "--object-directory", build,
         "--exclude", r"(tests|bench|fuzz|build[^/]*)/",
         "--exclude-throw-branches", "--exclude-unreachable-branches",
         "-j", str(os.cpu_count() or 1), "--json-summary", summary],
        check=True)
    with open(summary, encoding="utf-8") as f:
        files = json.load(f)["files"]
    folders = {}
    for entry in files:
        folder = os.path.dirname(entry["filename"]) or "."
        sums = folders.setdefault(folder, [0, 0, 0, 0])
        sums[0] += entry["line_covered"]
        sums[1] += entry["line_total"]
        sums[2] += entry["branch_covered"]
        sums[3] += entry["branch_total"]
    rows = [("folder", "lines", "", "branches", "")]
    for folder in sorted(folders):
        lc, lt, bc, bt = folders[folder]
        rows.append((folder, f"{lc}/{lt}", percent(lc, lt), f"{bc}/{bt}", percent(bc, bt)))
    total = [sum(s[i] for s in folders.values()) for i in range(4)]
    rows.append(("all", f"{total[0]}/{total[1]}", percent(total[0], total[1]),
                 f"{total[2]}/{total[3]}", percent(total[2], total[3])))
    widths = [max(len(row[i]) for row in rows) for i in range(5)]
    lines = []
    for row in rows:
        lines.append(f"{row[0]:<{widths[0]}}  {row[1]:>{widths[1]}} {row[2]:>{widths[2]}}"
                     f"  {row[3]:>{widths[3]}} {row[4]:>{widths[4]}}".rstrip())
    table = "\n".join(lines) + "\n"
    with open(os.path.join(build, "coverage.txt"), "w", encoding="utf-8") as f:
        f.write(table)
    sys.stdout.write("\nCoverage of the sources by the whole suite:\n" + table)


if __name__ == "__main__":
    main()
