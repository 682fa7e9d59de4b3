#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the whole test suite: once as a normal Release build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz target for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

echo "== Format"
# The sources must read as .clang-format lays them out; run clang-format -i on any it names.
(cd "$root" && find main.cpp rendering window cli tests bench fuzz -name '*.cpp' -o -name '*.h' |
    sort | xargs clang-format --dry-run -Werror --style=file)

echo "== Release build"
# The benchmark is built too, so that a change cannot break its build unseen.
(cd "$root" && cmake --preset release >/dev/null)
cmake --build "$root/build/release" -j "$jobs"
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

# A one-node Slurm cluster and GNU parallel run the README's examples; slurmd needs root.
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" "$root/scripts/cluster-check.sh"
# A CUPS server of its own with a cups-pdf queue prints a card from the window's print path.
"${sudo[@]}" "$root/scripts/print-check.sh" "$root/build/release"

echo "== On an X display with a window manager"
# The offscreen platform hides what a window manager does to focus and short-lived windows.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    openbox --sm-disable & manager=$!
    sleep 1
    QT_QPA_PLATFORM=xcb "$1/build/release/tests/tst_saveconfirmation"
    status=$?
    kill "$manager"
    exit "$status"' display-check "$root"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
(cd "$root" && cmake --preset asan >/dev/null)
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
    ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

echo "== Fuzzing"
# Every target runs for FUZZ_SECONDS (60 by default; 0 only replays the corpus) and fails the
# script on any crash, sanitizer report, leak or input slower than 10 seconds. Inputs that found
# new code are kept in build/fuzz/corpus/ for the next run; the committed seeds are in fuzz/corpus/.
# The random seed is FUZZ_SEED (1 by default, 0 for a new one each run), so that a run from the
# same corpus tries the same inputs again and a failure can be repeated.
fuzz_seconds=${FUZZ_SECONDS:-60}
fuzz_limit=(-max_total_time="$fuzz_seconds" -seed="${FUZZ_SEED:-1}")
[[ "$fuzz_seconds" != 0 ]] || fuzz_limit=(-runs=0)
(cd "$root" && cmake --preset fuzz >/dev/null)
cmake --build "$root/build/fuzz" -j "$jobs" --target fuzz_content fuzz_picture fuzz_font fuzz_list
for target in content picture font list; do
    echo "-- fuzz_$target for $fuzz_seconds s"
    found="$root/build/fuzz/corpus/$target"
    mkdir -p "$found"
    # A request for more memory than there is gets no memory, as it does outside the sanitizer:
    # Qt's image libraries (libmng, for one) ask for what a damaged header says, and cope.
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
        "$root/build/fuzz/fuzz/fuzz_$target" "${fuzz_limit[@]}" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$root/build/fuzz/fuzz_$target-" \
        "$found" "$root/fuzz/corpus/$target" 2>"$root/build/fuzz/fuzz_$target.log" ||
        { tail -n 60 "$root/build/fuzz/fuzz_$target.log"; exit 1; }
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)' \
        "$root/build/fuzz/fuzz_$target.log"
done
echo "fuzzing: 4 passed, 0 failed"

echo "== Windows"
# The program, its tests and its installer cross-built and run under Wine. The first run builds Qt
# and the libraries into a cache outside the clone (about 25 minutes on 2 cores); later runs
# reuse it.
"$root/scripts/windows.sh"
