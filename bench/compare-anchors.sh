#!/usr/bin/env bash
# Runs the work of each performance row next to the tool a user would otherwise use
# (img2pdf, vipsthumbnail, zip -0, unzip), on the same files in one run, and prints the
# project's time, the anchor's time, their ratio and the peak memory of both.
#
#   bench/compare-anchors.sh [work folder]
#
# Builds build/bench (Release, QUORVANE_BENCH=ON) first. The inputs are made with libvips
# into the work folder (default: a new temporary folder) and reused when they exist.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${QUORVANE_BENCH_BUILD:-$ROOT/build/bench}
WORK=${1:-$(mktemp -d)}
mkdir -p "$WORK"
IN=$WORK/inputs
RUN=$WORK/run
rm -rf "$RUN"
mkdir -p "$RUN"

for tool in img2pdf vipsthumbnail zip unzip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare-anchors: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BENCH=ON -DQUORVANE_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target bench_anchor_rows >/dev/null
ROWS=$BUILD/bench/bench_anchor_rows
export QT_QPA_PLATFORM=offscreen

echo "inputs: $IN (15 photos 6000x4000, 200 catalogue images 3600x2400)"
"$ROWS" inputs "$IN"
photo_mb=$(du -cb "$IN"/photos/*.jpg | tail -1 | awk '{printf "%.1f", $1/15/1048576}')
echo "mean photo: $photo_mb MB"

# measure NAME COMMAND...: runs it under /usr/bin/time; sets NAME_s (wall seconds),
# NAME_mib (peak resident MiB) and NAME_out (its standard output).
measure() {
  local name=$1; shift
  local out=$RUN/$name.out mem=$RUN/$name.mem start end
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$mem" "$@" >"$out"
  end=$(date +%s%N)
  printf -v "${name}_s" '%.3f' "$(echo "($end - $start) / 1000000000" | bc -l)"
  printf -v "${name}_mib" '%.0f' "$(echo "$(tail -1 "$mem") / 1024" | bc -l)"
  printf -v "${name}_out" '%s' "$(cat "$out")"
}
# value NAME KEY: a key=value line of NAME's output.
value() { local v="${1}_out"; printf '%s\n' "${!v}" | sed -n "s/^$2=//p"; }
ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }

rows=()
row() { rows+=("$(printf '%-44s %10s %10s %7s %9s %9s  %s' "$@")"); }

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

# 1. First print-quality portfolio export: 15 print derivatives made, then the PDF. Both
# sides take well under a second, so each runs three times, in turn, and the medians count.
ps=(); as=(); pm=(); am=()
for rep in 1 2 3; do
  rm -rf "$RUN/print"
  measure print "$ROWS" print-export "$IN" "$RUN/print" "$RUN/print.pdf"
  measure img2pdf img2pdf "$IN"/photos/*.jpg -o "$RUN/anchor-print.pdf"
  ps+=("$(value print seconds)"); as+=("$img2pdf_s"); pm+=("$print_mib"); am+=("$img2pdf_mib")
done
p=$(median "${ps[@]}"); a=$(median "${as[@]}")
row "first print export (15 photos, median of 3)" "$p" "$a" "$(ratio "$p" "$a")" "$(median "${pm[@]}")" "$(median "${am[@]}")" "goal <= 2x img2pdf"

# 2. Web-quality re-render after a text-only edit.
measure web "$ROWS" web-rerender "$IN" "$RUN/web" "$RUN/web-derivatives"
measure img2pdfweb img2pdf "$RUN"/web-derivatives/*.jpg -o "$RUN/anchor-web.pdf"
p=$(value web seconds)
row "web re-render after a text edit" "$p" "$img2pdfweb_s" "$(ratio "$p" "$img2pdfweb_s")" "$web_mib" "$img2pdfweb_mib" "goal < 0.25 s (first render $(value web first_render_seconds) s)"

# The 200-artwork catalogue, saved (setup), then its backup: the package streamed to a file
# off the main thread, next to zip -0 of the same images.
"$ROWS" catalogue "$IN" "$RUN/cat200" 200
measure export "$ROWS" export "$RUN/cat200" "$RUN/catalogue.quorvane"
measure zip zip -0 -q -j "$RUN/anchor.zip" "$RUN"/cat200/media/artwork-*_orig.jpg
p=$(value export seconds)
row "backup ($(value export package_MiB | xargs printf '%.0f') MiB, streamed to a file)" "$p" "$zip_s" "$(ratio "$p" "$zip_s")" "$export_mib" "$zip_mib" "$(value export above_baseline_MiB | xargs printf '%.0f') MiB above baseline (goal <= 50); main thread stalled at most $(value export longest_stall_ms | xargs printf '%.0f') ms (goal < 50)"

# 3. Package import, and 4. the background web derivatives after it.
measure import "$ROWS" import "$RUN/catalogue.quorvane" "$RUN/import"
measure unzip unzip -q "$RUN/catalogue.quorvane" -d "$RUN/unzipped"
p=$(value import seconds)
row "package import (200 artworks)" "$p" "$unzip_s" "$(ratio "$p" "$unzip_s")" "$import_mib" "$unzip_mib" "goal <= 1.3x unzip; main thread away from its loop at most $(value import longest_block_ms | xargs printf '%.0f') ms wall, $(value import longest_busy_ms | xargs printf '%.0f') ms busy (goal <= 50)"
mkdir -p "$RUN/thumbs"
measure vtcat vipsthumbnail -s "2000x2000>" -o "$RUN/thumbs/%s_web.jpg[Q=82,strip]" "$IN"/catalogue/*.jpg
p=$(value import finalize_seconds)
row "background web derivatives (200)" "$p" "$vtcat_s" "$(ratio "$p" "$vtcat_s")" "(above)" "$vtcat_mib" "goal <= 0.5x vipsthumbnail"

# 5. One title edit, saved, in catalogues of 200 and 400 artworks.
measure edit200 "$ROWS" title-edit "$RUN/cat200"
"$ROWS" catalogue "$IN" "$RUN/cat400" 400
measure edit400 "$ROWS" title-edit "$RUN/cat400"
for n in 200 400; do
  name=edit$n
  ms=$(echo "$(value $name seconds) * 1000" | bc -l | xargs printf '%.1f')
  row "one title edit, $n artworks" "$(value $name seconds)" "-" "-" "-" "-" \
    "${ms} ms, $(value $name written_KiB | xargs printf '%.0f') KiB written, $(value $name read_MiB | xargs printf '%.1f') MiB read; goal < 20 ms, < 100 KiB"
done

# 7. Derivatives: web and print of the 15 photos, one after another.
measure derive "$ROWS" derive "$IN" "$RUN/derived"
mkdir -p "$RUN/vt"
measure vtweb vipsthumbnail -s "2000x2000>" -o "$RUN/vt/%s_web.jpg[Q=82,strip]" "$IN"/photos/*.jpg
measure vtprint vipsthumbnail -s "3000x3000>" -o "$RUN/vt/%s_print.jpg[Q=88,strip]" "$IN"/photos/*.jpg
vt_s=$(echo "$vtweb_s + $vtprint_s" | bc -l | xargs printf '%.3f')
vt_mib=$(( vtweb_mib > vtprint_mib ? vtweb_mib : vtprint_mib ))
p=$(value derive seconds)
row "derivatives (15 photos, web + print)" "$p" "$vt_s" "$(ratio "$p" "$vt_s")" "$derive_mib" "$vt_mib" "memory $(ratio "$derive_mib" "$vt_mib")x; goal <= 1.2x vipsthumbnail"

echo
printf '%-44s %10s %10s %7s %9s %9s  %s\n' "row" "project s" "anchor s" "ratio" "proj MiB" "anch MiB" "notes"
printf '%s\n' "${rows[@]}"
