#!/usr/bin/env bash
# Runs the work of each performance row next to the tool a user would otherwise use
# (img2pdf, vipsthumbnail, zip -0, unzip, a minimal Qt Widgets window), on the same files
# in one run, and prints the project's time, the anchor's time, their ratio, the peak
# memory of both, the row's goal and whether it is met. Both sides of a ratio are whole
# processes with the same parallelism.
#
#   bench/compare-anchors.sh [work folder]
#
# Builds build/bench (Release, QUORVANE_BENCH=ON, QUORVANE_BENCH_JOBS jobs, default 3)
# first. The inputs are made with libvips into the work folder (default: a new temporary
# folder) and reused when they exist. With stress-ng installed, the import row runs once
# more beside `stress-ng --cpu` on half the cores.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUORVANE_BENCH_BUILD:-$ROOT/build/bench}
WORK=${1:-$(mktemp -d)}
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)  # vipsthumbnail takes a relative output path as relative to its input
IN=$WORK/inputs
RUN=$WORK/run
rm -rf "$RUN"
mkdir -p "$RUN"

for tool in img2pdf vipsthumbnail zip unzip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare-anchors: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=ON -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${QUORVANE_BENCH_JOBS:-3}" --target bench_anchor_rows bench_anchor_screens bench_window_start bench_works_grid >/dev/null
ROWS=$BUILD/bench/bench_anchor_rows
SCREENS=$BUILD/bench/bench_anchor_screens
export QT_QPA_PLATFORM=offscreen

echo "inputs: $IN (15 photos 6000x4000, 200 catalogue images 3600x2400)"
"$ROWS" inputs "$IN"
photo_mb=$(du -cb "$IN"/photos/*.jpg | tail -1 | awk '{printf "%.1f", $1/15/1048576}')
echo "mean photo: $photo_mb MB"

# measure NAME COMMAND...: runs it under /usr/bin/time; sets NAME_s (wall seconds),
# NAME_mib (peak resident MiB) and NAME_out (its standard output); its messages go to
# RUN/NAME.err, and to the terminal when it fails.
measure() {
  local name=$1; shift
  local out=$RUN/$name.out mem=$RUN/$name.mem start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$mem" "$@" >"$out" 2>"$RUN/$name.err" || { cat "$RUN/$name.err" >&2; exit 1; }
  end=$(date +%s%N)
  printf -v "${name}_s" '%.3f' "$(echo "($end - $start) / 1000000000" | bc -l)"
  printf -v "${name}_mib" '%.0f' "$(echo "$(tail -1 "$mem") / 1024" | bc -l)"
  printf -v "${name}_out" '%s' "$(cat "$out")"
}
# value NAME KEY: a key=value line of NAME's output.
value() { local v="${1}_out"; printf '%s\n' "${!v}" | sed -n "s/^$2=//p"; }
ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }
# met CONDITION...: "met" when the bc condition holds, else "NOT met".
met() { if [ "$(echo "$*" | bc -l)" = 1 ]; then echo met; else echo "NOT met"; fi; }

rows=()
row() { rows+=("$(printf '%-44s %10s %10s %7s %9s %9s  %s' "$@")"); }

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

# The rows of the screens a user waits on come first, while the machine is as idle as it gets:
# the rows after them write gigabytes and leave its memory full of their files.

# 1. Start-up to a shown window, with an empty data folder and with a 200-artwork
# catalogue, next to a minimal Qt Widgets window: each a process timed from its start to
# its first painted frame, the three in turn, medians of nine.
"$BUILD/bench/bench_window_start" --benchmark_format=json >"$RUN/window.json" 2>"$RUN/window.err"
wjson() { jq -r ".benchmarks[0].$1" "$RUN/window.json"; }
minimal_s=$(wjson minimal_s | xargs printf '%.3f'); minimal_mib=$(wjson minimal_MiB | xargs printf '%.0f')
for side in empty catalogue; do
  st=$(wjson "${side}_s" | xargs printf "%.3f"); r=$(ratio "$st" "$minimal_s")
  label=$([ "$side" = empty ] && echo "empty data folder" || echo "200-artwork catalogue")
  row "start-up to a shown window ($label)" "$st" "$minimal_s" "$r" "$(wjson "${side}_MiB" | xargs printf '%.0f')" "$minimal_mib" "memory once idle, after the libraries loaded in the background; goal <= 2x the minimal window: $(met "$r <= 2")"
done

# 2. Adding the 15 photos through the works screen's picker until every card shows its
# page thumbnail (a process on an empty portfolio: start, add, exit), next to 15
# vipsthumbnail processes to the card size run side by side on every core. The one-at-a-time
# figure, as the picker's queue reads the files, is in the notes.
rm -rf "$RUN/picker"
measure picker "$SCREENS" picker "$IN/photos" "$RUN/picker"
rm -rf "$RUN/vtcard"; mkdir -p "$RUN/vtcard"
measure vtcard sh -c 'ls "$1"/photos/*.jpg | xargs -P "$(nproc)" -n 1 vipsthumbnail -s 360x360 -o "$2/%s_card.jpg[Q=72,strip]"' sh "$IN" "$RUN/vtcard"
measure vtcardseq sh -c 'ls "$1"/photos/*.jpg | xargs -P 1 -n 1 vipsthumbnail -s 360x360 -o "$2/%s_card.jpg[Q=72,strip]"' sh "$IN" "$RUN/vtcard"
r=$(ratio "$picker_s" "$vtcard_s")
row "15 photos added through the picker" "$picker_s" "$vtcard_s" "$r" "$picker_mib" "$vtcard_mib" \
  "$(value picker seconds | xargs printf '%.2f') s from the answer; one at a time $vtcardseq_s s; goal <= 1.5x vipsthumbnail side by side: $(met "$r <= 1.5")"

# 3. The portfolio export sheet opened on those 15 artworks until its first preview page
# shows (a process: start, open, exit). Cold: each artwork's stored image is still its
# original, as after a package import before the background web derivatives, next to
# vipsthumbnail of the photos to 1600 px at the preview's quality, four processes at once
# as the preview prepares four pictures at once, and img2pdf of the results. Warm: their
# web derivatives exist, and the libraries the program loads after its first frame are
# loaded; timed from opening the sheet, inside.
rm -rf "$RUN/warm" "$RUN/cold"
"$SCREENS" picker "$IN/photos" "$RUN/warm" keep >/dev/null 2>"$RUN/setup.err"
cp -a "$RUN/warm" "$RUN/cold"
"$SCREENS" originals "$RUN/cold" 2>>"$RUN/setup.err"
measure sheetcold "$SCREENS" sheet "$RUN/cold"
rm -rf "$RUN/vt1600"; mkdir -p "$RUN/vt1600"
measure vt1600 sh -c 'ls "$1"/photos/*.jpg | xargs -P 4 -n 4 vipsthumbnail -s 1600x1600 -o "$2/%s_1600.jpg[Q=78,strip]" && img2pdf "$2"/*_1600.jpg -o "$2/anchor.pdf"' sh "$IN" "$RUN/vt1600"
r=$(ratio "$sheetcold_s" "$vt1600_s")
row "export sheet, first preview page (cold)" "$sheetcold_s" "$vt1600_s" "$r" "$sheetcold_mib" "$vt1600_mib" \
  "$(value sheetcold seconds | xargs printf '%.2f') s from opening; goal <= 1.2x vipsthumbnail 1600 px + img2pdf: $(met "$r <= 1.2")"
measure sheetwarm "$SCREENS" sheet "$RUN/warm"
p=$(value sheetwarm seconds | xargs printf '%.3f')
row "export sheet, first preview page (warm)" "$p" "-" "-" "$sheetwarm_mib" "-" \
  "from opening the sheet, inside (whole process $sheetwarm_s s); goal < 0.3 s: $(met "$p < 0.3")"

# 4. The works tab of a 200-artwork catalogue: first paint, and the frames of scrolling a
# viewport at a time (Google Benchmark, inside the program; no anchor).
"$BUILD/bench/bench_works_grid" --benchmark_filter='FirstPaint|Scroll' --benchmark_format=json >"$RUN/works.json" 2>"$RUN/works.err"
first_ms=$(jq -r '.benchmarks[] | select(.name == "BM_WorksGridFirstPaint") | .real_time' "$RUN/works.json" | xargs printf '%.0f')
p95_ms=$(jq -r '.benchmarks[] | select(.name == "BM_WorksGridScroll") | .p95_frame_ms' "$RUN/works.json" | xargs printf '%.1f')
row "works tab, 200 artworks: first paint" "$(echo "$first_ms / 1000" | bc -l | xargs printf '%.3f')" "-" "-" "-" "-" "${first_ms} ms; goal < 300 ms: $(met "$first_ms < 300")"
row "works tab, 200 artworks: scroll frames" "-" "-" "-" "-" "-" "95% of frames within ${p95_ms} ms; goal < 16 ms: $(met "$p95_ms < 16")"

# 5. First print-quality portfolio export: 15 print derivatives made, then the PDF. Both
# sides take well under a second, so each runs three times, in turn, and the medians count.
ps=(); as=(); pm=(); am=()
for rep in 1 2 3; do
  rm -rf "$RUN/print"
  measure print "$ROWS" print-export "$IN" "$RUN/print" "$RUN/print.pdf"
  measure img2pdf img2pdf "$IN"/photos/*.jpg -o "$RUN/anchor-print.pdf"
  ps+=("$print_s"); as+=("$img2pdf_s"); pm+=("$print_mib"); am+=("$img2pdf_mib")
done
p=$(median "${ps[@]}"); a=$(median "${as[@]}"); r=$(ratio "$p" "$a")
row "first print export (15 photos, median of 3)" "$p" "$a" "$r" "$(median "${pm[@]}")" "$(median "${am[@]}")" "goal <= 2x img2pdf: $(met "$r <= 2")"

# 6. Web-quality re-render after a text-only edit.
measure web "$ROWS" web-rerender "$IN" "$RUN/web" "$RUN/web-derivatives"
measure img2pdfweb img2pdf "$RUN"/web-derivatives/*.jpg -o "$RUN/anchor-web.pdf"
p=$(value web seconds)
row "web re-render after a text edit" "$p" "-" "-" "$web_mib" "-" "the re-render inside the open program; goal < 0.25 s: $(met "$p < 0.25") (first render $(value web first_render_seconds) s; img2pdf of the web images $img2pdfweb_s s)"

# The 200-artwork catalogue, saved (setup), then its backup: the package streamed to a file
# off the main thread, next to zip -0 of the same images.
"$ROWS" catalogue "$IN" "$RUN/cat200" 200
measure export "$ROWS" export "$RUN/cat200" "$RUN/catalogue.quorvane"
measure zip zip -0 -q -j "$RUN/anchor.zip" "$RUN"/cat200/media/artwork-*_orig.jpg
above=$(value export above_baseline_MiB | xargs printf '%.0f'); stall=$(value export longest_stall_ms | xargs printf '%.0f')
row "backup ($(value export package_MiB | xargs printf '%.0f') MiB, streamed to a file)" "$export_s" "$zip_s" "$(ratio "$export_s" "$zip_s")" "$export_mib" "$zip_mib" "$above MiB above baseline (goal <= 50), main thread stalled at most $stall ms (goal < 50): $(met "$above <= 50 && $stall < 50")"

# 7. Package import: File > Import Project until the project shows (the program as a whole
# process: start, import, exit) next to unzip of the same package. Idle, then (with
# stress-ng) beside a load on half the cores.
import_row() {
  local label=$1
  rm -rf "$RUN/import" "$RUN/unzipped"
  measure import "$ROWS" import "$RUN/catalogue.quorvane" "$RUN/import"
  measure unzip unzip -q "$RUN/catalogue.quorvane" -d "$RUN/unzipped"
  local r above
  r=$(ratio "$import_s" "$unzip_s")
  above=$(value import above_baseline_MiB | xargs printf '%.0f')
  row "package import (200 artworks$label)" "$import_s" "$unzip_s" "$r" "$import_mib" "$unzip_mib" \
    "goal <= 1.3x unzip, <= 100 MiB above idle ($above): $(met "$r <= 1.3 && $above <= 100"); $(value import written_MiB | xargs printf '%.0f') MiB written; main thread away from its loop at most $(value import longest_block_ms | xargs printf '%.0f') ms wall, $(value import longest_busy_ms | xargs printf '%.0f') ms busy"
}
import_row ""
if command -v stress-ng >/dev/null; then
  stress-ng --cpu "$(( $(nproc) / 2 ))" --quiet &
  stress=$!
  sleep 1
  import_row ", half load"
  kill "$stress"; wait "$stress" 2>/dev/null || true
fi

# 8. The background web derivatives after the import: the import with them, less the import
# alone (both whole processes), next to vipsthumbnail run in as many processes at once as
# the program runs jobs (half the cores, at most four).
rm -rf "$RUN/import"
measure importderive "$ROWS" import-derive "$RUN/catalogue.quorvane" "$RUN/import"
rm -rf "$RUN/thumbs"; mkdir -p "$RUN/thumbs"
jobs=$(( $(nproc) / 2 )); jobs=$(( jobs < 1 ? 1 : jobs > 4 ? 4 : jobs ))
measure vtcat sh -c 'ls "$1"/catalogue/*.jpg | xargs -P "$2" -n $(( (200 + $2 - 1) / $2 )) vipsthumbnail -s "2000x2000>" -o "$3/%s_web.jpg[Q=82,strip]"' \
  sh "$IN" "$jobs" "$RUN/thumbs"
p=$(echo "$importderive_s - $import_s" | bc -l | xargs printf '%.3f')
r=$(ratio "$p" "$vtcat_s")
row "background web derivatives (200, $jobs jobs)" "$p" "$vtcat_s" "$r" "$importderive_mib" "$vtcat_mib" "goal <= 1.2x vipsthumbnail in $jobs processes: $(met "$r <= 1.2")"

# 9. One title edit, saved, in catalogues of 200 and 400 artworks.
measure edit200 "$ROWS" title-edit "$RUN/cat200"
"$ROWS" catalogue "$IN" "$RUN/cat400" 400
measure edit400 "$ROWS" title-edit "$RUN/cat400"
for n in 200 400; do
  name=edit$n
  ms=$(echo "$(value $name seconds) * 1000" | bc -l | xargs printf '%.1f')
  kib=$(value $name written_KiB | xargs printf '%.0f')
  row "one title edit, $n artworks" "$(value $name seconds)" "-" "-" "-" "-" \
    "${ms} ms, $kib KiB written, $(value $name read_MiB | xargs printf '%.1f') MiB read; goal < 20 ms, < 100 KiB: $(met "$ms < 20 && $kib < 100")"
done

# 10. Derivatives: web and print of the 15 photos, one after another.
measure derive "$ROWS" derive "$IN" "$RUN/derived"
mkdir -p "$RUN/vt"
measure vtweb vipsthumbnail -s "2000x2000>" -o "$RUN/vt/%s_web.jpg[Q=82,strip]" "$IN"/photos/*.jpg
measure vtprint vipsthumbnail -s "3000x3000>" -o "$RUN/vt/%s_print.jpg[Q=88,strip]" "$IN"/photos/*.jpg
vt_s=$(echo "$vtweb_s + $vtprint_s" | bc -l | xargs printf '%.3f')
vt_mib=$(( vtweb_mib > vtprint_mib ? vtweb_mib : vtprint_mib ))
r=$(ratio "$derive_s" "$vt_s")
row "derivatives (15 photos, web + print)" "$derive_s" "$vt_s" "$r" "$derive_mib" "$vt_mib" "memory $(ratio "$derive_mib" "$vt_mib")x; goal <= 1.2x vipsthumbnail: $(met "$r <= 1.2")"

echo
printf '%-44s %10s %10s %7s %9s %9s  %s\n' "row" "project s" "anchor s" "ratio" "proj MiB" "anch MiB" "notes"
printf '%s\n' "${rows[@]}"
