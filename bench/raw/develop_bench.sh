#!/bin/sh
# develop_bench.sh BUILD [ROUNDS [--peers [--install]]]
#
# Wall time and peak memory of a generated 24-megapixel DNG (a camera no table lists, 16-bit
# strips) developed by the staged lmv-develop into a 16-bit TIFF. With --peers, darktable-cli
# and rawtherapee-cli develop the same file into 16-bit TIFFs in the same run, the programs
# taking turns round by round; --install first installs the two from Debian when missing.
# Prints every round, then the median of each program and its ratio to lmv-develop's.
# Not part of the tests.
set -eu
BUILD=${1:?usage: develop_bench.sh BUILD [ROUNDS [--peers [--install]]]}
ROUNDS=${2:-5}
PEERS=${3:-}
INSTALL=${4:-}
BUILD=$(cd "$BUILD" && pwd)
DEVELOP=$BUILD/stage/bin/lmv-develop
MAKE=$BUILD/bench/make-bench-dng
[ -x "$DEVELOP" ] && [ -x "$MAKE" ] || { echo "build lmv-develop and make-bench-dng first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/develop-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache QT_QPA_PLATFORM=offscreen
DNG=$WORK/bench.dng
"$MAKE" "$DNG" 6000 4000 >/dev/null 2>&1

programs="lmv-develop"
if [ "$PEERS" = "--peers" ]; then
    if [ "$INSTALL" = "--install" ] && ! { command -v darktable-cli && command -v rawtherapee-cli; } >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends darktable rawtherapee >/dev/null
    fi
    command -v darktable-cli >/dev/null 2>&1 && programs="$programs darktable-cli"
    command -v rawtherapee-cli >/dev/null 2>&1 && programs="$programs rawtherapee-cli"
fi

run() { # program round -> "seconds kilobytes"
    out=$WORK/out-$1-$2.tif
    case $1 in
    lmv-develop) set -- "$DEVELOP" "$DNG" "$out" ;;
    darktable-cli) set -- darktable-cli "$DNG" "$out" --core --configdir "$WORK/dt-$2" --library :memory: \
                          --conf plugins/imageio/format/tiff/bpp=16 ;;
    rawtherapee-cli) set -- rawtherapee-cli -q -o "$out" -t -b16 -Y -d -c "$DNG" ;;
    esac
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$WORK/log" 2>&1 || { echo "$1 failed:" >&2; tail -3 "$WORK/log" >&2; return 1; }
    [ -s "$out" ] || { echo "$1 wrote no TIFF" >&2; return 1; }
    rm -f "$out"
    cat "$WORK/time"
}

for round in $(seq 1 "$ROUNDS"); do
    for p in $programs; do
        r=$(run "$p" "$round")
        echo "round $round $p $r" | tee -a "$WORK/rounds"
    done
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
base=$(awk '$3=="lmv-develop" {print $4}' "$WORK/rounds" | median)
for p in $programs; do
    t=$(awk -v p="$p" '$3==p {print $4}' "$WORK/rounds" | median)
    m=$(awk -v p="$p" '$3==p {print $5}' "$WORK/rounds" | median)
    awk -v p="$p" -v t="$t" -v m="$m" -v b="$base" \
        'BEGIN {printf "%-16s median %6.2f s  peak %5.0f MiB  time / lmv-develop %.2f\n", p, t, m / 1024, t / b}'
done
