#!/bin/sh
# develop_bench.sh BUILD [ROUNDS [--peers [--install]]]
#
# Wall time and peak memory of generated 24-megapixel raw files developed by the staged
# lmv-develop into 16-bit TIFFs: a DNG (a camera no table lists, 16-bit strips), a Canon EOS 5D
# Mark II CR2 (lossless JPEG slices) and a Nikon D810 NEF, the last two decoded through LibRaw.
# With --peers, darktable-cli and rawtherapee-cli develop the same files into 16-bit TIFFs in the
# same run; --install first installs the two from Debian when missing. The programs and files take
# turns round by round. Prints every round, then per file and program the median time and peak,
# with its ratio to lmv-develop on the same file and lmv-develop's ratio to its time on the DNG.
# Not part of the tests.
set -eu
BUILD=${1:?usage: develop_bench.sh BUILD [ROUNDS [--peers [--install]]]}
ROUNDS=${2:-5}
PEERS=${3:-}
INSTALL=${4:-}
BUILD=$(cd "$BUILD" && pwd)
DEVELOP=$BUILD/stage/bin/lmv-develop
MAKE=$BUILD/bench/make-bench-dng
MAKE_RAW=$BUILD/bench/make-bench-raw
[ -x "$DEVELOP" ] && [ -x "$MAKE" ] && [ -x "$MAKE_RAW" ] ||
    { echo "build lmv-develop, make-bench-dng and make-bench-raw first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/develop-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache QT_QPA_PLATFORM=offscreen
"$MAKE" "$WORK/bench.dng" 6000 4000 >/dev/null 2>&1
"$MAKE_RAW" "$WORK/bench.cr2" 6000 4000 >/dev/null 2>&1
"$MAKE_RAW" "$WORK/bench.nef" 6000 4000 >/dev/null 2>&1
files="dng cr2 nef"

programs="lmv-develop"
if [ "$PEERS" = "--peers" ]; then
    if [ "$INSTALL" = "--install" ] && ! { command -v darktable-cli && command -v rawtherapee-cli; } >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends darktable rawtherapee >/dev/null
    fi
    command -v darktable-cli >/dev/null 2>&1 && programs="$programs darktable-cli"
    command -v rawtherapee-cli >/dev/null 2>&1 && programs="$programs rawtherapee-cli"
fi

run() { # program file round -> "seconds kilobytes"
    in=$WORK/bench.$2
    out=$WORK/out-$1-$2-$3.tif
    case $1 in
    lmv-develop) set -- "$DEVELOP" "$in" "$out" ;;
    darktable-cli) set -- darktable-cli "$in" "$out" --core --configdir "$WORK/dt-$3" --library :memory: \
                          --conf plugins/imageio/format/tiff/bpp=16 ;;
    rawtherapee-cli) set -- rawtherapee-cli -q -o "$out" -t -b16 -Y -d -c "$in" ;;
    esac
    # A peer that cannot read a file is noted and left out of that file's figures.
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$WORK/log" 2>&1 || { echo "$1 failed:" >&2; tail -3 "$WORK/log" >&2; echo failed; return 0; }
    [ -s "$out" ] || { echo "$1 wrote no TIFF" >&2; echo failed; return 0; }
    rm -f "$out"
    cat "$WORK/time"
}

for round in $(seq 1 "$ROUNDS"); do
    for f in $files; do
        for p in $programs; do
            r=$(run "$p" "$f" "$round")
            echo "round $round $f $p $r" | tee -a "$WORK/rounds"
        done
    done
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
dng=$(awk '$3=="dng" && $4=="lmv-develop" {print $5}' "$WORK/rounds" | median)
for f in $files; do
    base=$(awk -v f="$f" '$3==f && $4=="lmv-develop" {print $5}' "$WORK/rounds" | median)
    for p in $programs; do
        if ! awk -v f="$f" -v p="$p" '$3==f && $4==p && $5!="failed" {n++} END {exit !n}' "$WORK/rounds"; then
            printf "%-4s %-16s failed in every round\n" "$f" "$p"
            continue
        fi
        t=$(awk -v f="$f" -v p="$p" '$3==f && $4==p && $5!="failed" {print $5}' "$WORK/rounds" | median)
        m=$(awk -v f="$f" -v p="$p" '$3==f && $4==p && $5!="failed" {print $6}' "$WORK/rounds" | median)
        awk -v f="$f" -v p="$p" -v t="$t" -v m="$m" -v b="$base" -v d="$dng" \
            'BEGIN {printf "%-4s %-16s median %6.2f s  peak %5.0f MiB  time / lmv-develop %.2f", f, p, t, m / 1024, t / b;
                    if (p == "lmv-develop") printf "  time / DNG %.2f", t / d; printf "\n"}'
    done
done
