#!/usr/bin/env bash
# quiet_round.sh [--install] [--rounds N] BUILD [BEFORE]
#
# The closing measurement of a round, for a quiet machine, all of it in one run (best of N
# interleaved rounds, 3 by default; BEFORE, another build's stage, takes turns in the same rounds
# and its outputs are compared byte for byte):
#   1. the export session and `lmv-correct --platform` against the floor (djpeg | cjpeg -quality 92
#      of the same file) at 1, 2, 6, 12 and 24 MP, and the session's peak over the 24 MP
#      photograph sent after a 48 MP one (export_helper_bench.sh --sizes --best);
#   2. the same for the standard set: three 24 MP photographs and a 24 MP square one, two with a
#      colour profile, and 12 MP (export_helper_bench.sh --best);
#   3. lmv-develop against LibRaw's PPG (dcraw_emu -T -6 -w -q 2) on every bench raw file
#      (raw/develop_bench.sh --best);
#   4. the counts that do not depend on the load: CPU seconds and threads started per request at
#      1, 2 and 6 MP (request_cost.sh).
# --install installs the floor's, ImageMagick's and LibRaw's Debian packages first. A timed tool,
# not a test: the figures are for bench/RESULTS.md.
set -euo pipefail
usage="usage: quiet_round.sh [--install] [--rounds N] BUILD [BEFORE]"
install=() rounds=3
while [ "$#" -gt 0 ]; do
    case $1 in
    --install) install=(--install); shift ;;
    --rounds) [ "$#" -ge 2 ] || { echo "$usage" >&2; exit 2; }; rounds=$2; shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "quiet_round.sh: unknown option '$1'" >&2; echo "$usage" >&2; exit 2 ;;
    *) break ;;
    esac
done
[ "$#" -eq 1 ] || [ "$#" -eq 2 ] || { echo "$usage" >&2; exit 2; }
build=$(realpath "$1")
before=()
[ "$#" -eq 2 ] && before=("$(realpath "$2")")
here=$(cd "$(dirname "$0")" && pwd)
if [ "${#install[@]}" -gt 0 ] && ! command -v dcraw_emu > /dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libraw-bin > /dev/null
fi
echo "== quiet round: $build${before:+ against ${before[0]}}; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== 1. the session and --platform by size, best of $rounds"
bash "$here/export_helper_bench.sh" "${install[@]}" --sizes --best "$rounds" "$build/stage" "${before[@]}"
echo
echo "== 2. the standard set, best of $rounds"
bash "$here/export_helper_bench.sh" --best "$rounds" "$build/stage" "${before[@]}"
echo
echo "== 3. lmv-develop against LibRaw's PPG, best of $rounds"
bash "$here/raw/develop_bench.sh" "$build" "$rounds" --best
echo
echo "== 4. what a request costs whatever the load (CPU seconds, threads started)"
bash "$here/request_cost.sh" "$rounds" "$build/stage" 1224x816 1732x1155 3000x2000
for b in "${before[@]}"; do
    bash "$here/request_cost.sh" "$rounds" "$b" 1224x816 1732x1155 3000x2000
done
echo
echo "== done; load $(cut -d' ' -f1-3 /proc/loadavg)"
