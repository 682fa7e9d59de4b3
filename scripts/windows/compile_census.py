#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compiles every source of a CMake build from its compile_commands.json, whether or not the
targets it belongs to can link, and compares the sources that fail with a list of those known not
to compile yet. Prints each failing source with its first errors; exits 1 when a source outside
the list fails, and names the listed sources that now compile.

Usage: compile_census.py BUILD-FOLDER SOURCE-ROOT LIST-FILE JOBS"""

import concurrent.futures
import json
import pathlib
import re
import subprocess
import sys


def compile_one(entry):
    result = subprocess.run(entry["command"], shell=True, cwd=entry["directory"],
                            capture_output=True, text=True, check=False)
    return entry["file"], result.returncode, result.stderr


def main():
    build, root, listed, jobs = sys.argv[1:5]
    root = pathlib.Path(root).resolve()
    expected = {line.strip() for line in pathlib.Path(listed).read_text().splitlines()
                if line.strip() and not line.startswith("#")}
    entries = json.loads(pathlib.Path(build, "compile_commands.json").read_text())
    error = re.compile(r"^(?:.*?/)?([^/\s]+:\d+:\d+: (?:fatal )?error: .*)$")

    failed = {}
    with concurrent.futures.ThreadPoolExecutor(int(jobs)) as pool:
        for source, status, messages in pool.map(compile_one, entries):
            path = pathlib.Path(source).resolve()
            name = str(path.relative_to(root)) if path.is_relative_to(root) else str(path)
            if status != 0:
                failed[name] = [m.group(1) for m in map(error.match, messages.splitlines()) if m]

    for name in sorted(failed):
        print(f"does not compile: {name}")
        for message in failed[name][:3]:
            print(f"    {message}")
    unexpected = sorted(set(failed) - expected)
    portable = sorted(expected - set(failed))
    print(f"{len(entries) - len(failed)} of {len(entries)} sources compile for Windows")
    for name in portable:
        print(f"now compiles, so leaves {listed}: {name}")
    for name in unexpected:
        print(f"newly fails to compile: {name}")
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
