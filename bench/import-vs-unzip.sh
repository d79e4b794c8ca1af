#!/usr/bin/env bash
# The package import on the window's file road, next to unzip of the same package, in
# interleaved rounds of one run: a 200-artwork catalogue (3600x2400 JPEGs) exported as a
# package, then per round File > Import Project into an empty data folder (a whole process:
# start, import, exit) and `unzip` into an empty folder, the order swapped every round so
# neither side always finds the disk busy with the other's files. Prints each round, the
# medians and their ratio (goal: at most 1.3), then one title edit of the saved catalogue
# (time and bytes written; goals: under 20 ms, under 100 KiB).
#
#   bench/import-vs-unzip.sh [work folder] [rounds, default 5]
#
# Builds bench_anchor_rows in build/bench (Release, QUORVANE_BENCH=ON; QUORVANE_BENCH_BUILD
# names another build folder, QUORVANE_BENCH_ROWS a built program to use instead). The inputs are made into the work folder (default: a new
# temporary folder) and reused when they exist.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUORVANE_BENCH_BUILD:-$ROOT/build/bench}
WORK=${1:-$(mktemp -d)}
ROUNDS=${2:-5}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
IN=$WORK/inputs
RUN=$WORK/run
rm -rf "$RUN"
mkdir -p "$RUN"

for tool in unzip /usr/bin/time bc; do
  command -v "$tool" >/dev/null || { echo "import-vs-unzip: $tool is missing" >&2; exit 1; }
done

if [ -n "${QUORVANE_BENCH_ROWS:-}" ]; then
  ROWS=$QUORVANE_BENCH_ROWS  # a bench_anchor_rows built elsewhere, e.g. from an earlier commit
else
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=ON >/dev/null
  cmake --build "$BUILD" -j "${QUORVANE_BENCH_JOBS:-3}" --target bench_anchor_rows >/dev/null
  ROWS=$BUILD/bench/bench_anchor_rows
fi
export QT_QPA_PLATFORM=offscreen

"$ROWS" inputs "$IN"
"$ROWS" catalogue "$IN" "$RUN/cat200" 200 >/dev/null
"$ROWS" export "$RUN/cat200" "$RUN/catalogue.quorvane" >/dev/null
echo "package: $(du -m "$RUN/catalogue.quorvane" | cut -f1) MiB, 200 artworks of 3600x2400"

# timed NAME COMMAND...: runs it under /usr/bin/time; sets WALL (seconds), CPU ("user+system")
# and OUT (its standard output).
timed() {
  local name=$1; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%U %S' -o "$RUN/$name.time" "$@" >"$RUN/$name.out" 2>"$RUN/$name.err" \
    || { cat "$RUN/$name.err" >&2; exit 1; }
  end=$(date +%s%N)
  WALL=$(echo "($end - $start) / 1000000000" | bc -l | xargs printf '%.3f')
  CPU=$(tail -1 "$RUN/$name.time" | awk '{printf "%.2f+%.2f", $1, $2}')
  OUT=$(cat "$RUN/$name.out")
}
value() { printf '%s\n' "$1" | sed -n "s/^$2=//p"; }
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

import_once() {
  rm -rf "$RUN/import"
  timed import "$ROWS" import "$RUN/catalogue.quorvane" "$RUN/import"
  imports+=("$WALL")
  import_line="import $WALL s (cpu $CPU, inside $(value "$OUT" seconds | xargs printf '%.3f') s, $(value "$OUT" written_MiB | xargs printf '%.0f') MiB written)"
}
unzip_once() {
  rm -rf "$RUN/unzipped"
  timed unzip unzip -q "$RUN/catalogue.quorvane" -d "$RUN/unzipped"
  unzips+=("$WALL")
  unzip_line="unzip $WALL s (cpu $CPU)"
}

imports=(); unzips=()
for round in $(seq 1 "$ROUNDS"); do
  if (( round % 2 )); then import_once; unzip_once; else unzip_once; import_once; fi
  echo "round $round: $import_line; $unzip_line; ratio $(echo "${imports[-1]} / ${unzips[-1]}" | bc -l | xargs printf '%.2f')"
done
rm -rf "$RUN/import" "$RUN/unzipped"
mi=$(median "${imports[@]}"); mu=$(median "${unzips[@]}")
ratio=$(echo "$mi / $mu" | bc -l | xargs printf '%.2f')
ratios=(); for i in "${!imports[@]}"; do ratios+=("$(echo "${imports[$i]} / ${unzips[$i]}" | bc -l)"); done
roundRatio=$(median "${ratios[@]}" | xargs printf '%.2f')
met=$([ "$(echo "$ratio <= 1.3" | bc -l)" = 1 ] && echo met || echo "NOT met")
echo "medians of $ROUNDS: import $mi s, unzip $mu s, ratio $ratio (goal <= 1.3: $met); median of the rounds' ratios $roundRatio"

# One title edit of the saved catalogue (the first save of the session is a warm-up inside).
secs=(); kibs=(); disks=()
for _ in 1 2 3; do
  timed edit "$ROWS" title-edit "$RUN/cat200"
  secs+=("$(value "$OUT" seconds)"); kibs+=("$(value "$OUT" written_KiB)"); disks+=("$(value "$OUT" disk_written_KiB)")
done
echo "one title edit, 200 artworks (median of 3): $(echo "$(median "${secs[@]}") * 1000" | bc -l | xargs printf '%.1f') ms," \
  "$(median "${kibs[@]}" | xargs printf '%.0f') KiB written by the process, $(median "${disks[@]}" | xargs printf '%.0f') KiB to the disk"
