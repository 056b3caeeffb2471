#!/bin/sh
# develop_bench.sh BUILD [ROUNDS] [--peers] [--install] [--best]
#
# Wall time, CPU time (user + system) and peak memory of generated 24-megapixel raw files
# developed by the staged lmv-develop into 16-bit TIFFs: a DNG (a camera no table lists, 16-bit
# strips of 64 rows), the same in one strip of all rows (dng1), a Pentax K-5 PEF, a Sony ILCE-7M3 ARW, a Canon EOS 5D Mark II CR2 (lossless JPEG slices)
# and a Nikon D810 NEF, the makers' files decoded through LibRaw. LibRaw's own dcraw_emu develops
# the same files in every run where it is installed, twice: like for like, `-T -6 -w -q 2` (a
# one-pass demosaic, PPG, with the camera's white balance, as lmv-develop develops), the reference
# of the ratios; and `-T -6` (AHD, a heavier demosaic, with daylight white). Its OpenMP threads
# wait without spinning (OMP_WAIT_POLICY=PASSIVE: the same output, and its CPU time is the work
# done). With --peers, darktable-cli and rawtherapee-cli -d run too; --install first installs the
# missing ones from Debian (libraw-bin; with --peers darktable, rawtherapee). The programs and
# files take turns round by round. Prints every round, then, with the load average beside the
# table, per file and program the median wall time, CPU time and peak, with the ratio of its time
# and of its CPU time to dcraw_emu's like for like, its time to AHD's and to lmv-develop's on the
# same file (medians of the same interleaved rounds), and lmv-develop's ratio to its time on the
# DNG. Every program writes to a tmpfs (/dev/shm, or OUTDIR given as LMV_BENCH_OUT) where
# lmv-develop's sync of its file costs what the others' unsynced writes do; without one, each
# program's file is synced after it in the timed command. --best gives every figure as the best
# (fastest) round instead of the median. Not part of the tests.
set -eu
usage="usage: develop_bench.sh BUILD [ROUNDS] [--peers] [--install] [--best]"
BUILD=${1:?$usage}
shift
ROUNDS=5
PEERS=
INSTALL=
BEST=
for a in "$@"; do
    case $a in
    --peers) PEERS=--peers ;;
    --best) BEST=1 ;;
    --install) INSTALL=--install ;;
    *[!0-9]*|'') echo "$usage" >&2; exit 2 ;;
    *) ROUNDS=$a ;;
    esac
done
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
"$MAKE" --one-strip "$WORK/one-strip.dng" 6000 4000 >/dev/null 2>&1
for f in pef arw cr2 nef; do "$MAKE_RAW" "$WORK/bench.$f" 6000 4000 >/dev/null 2>&1; done
files="dng dng1 pef arw cr2 nef"
# Where the outputs go: a tmpfs, where a synced file and an unsynced one cost alike.
OUT=${LMV_BENCH_OUT:-}
if [ -z "$OUT" ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] &&
    [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt 2097152 ]; then
    OUT=/dev/shm
fi
SYNC=
if [ -n "$OUT" ]; then
    OUT=$(mktemp -d "$OUT/develop-bench-out.XXXXXX")
else
    OUT=$WORK
    SYNC=1 # no tmpfs: every program's file synced in its timed command
fi
trap 'rm -rf "$WORK" "$OUT"' EXIT INT TERM

if [ "$INSTALL" = "--install" ]; then
    wanted=
    command -v dcraw_emu >/dev/null 2>&1 || wanted="libraw-bin"
    if [ "$PEERS" = "--peers" ]; then
        command -v darktable-cli >/dev/null 2>&1 || wanted="$wanted darktable"
        command -v rawtherapee-cli >/dev/null 2>&1 || wanted="$wanted rawtherapee"
    fi
    # shellcheck disable=SC2086
    [ -z "$wanted" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $wanted >/dev/null
fi
programs="lmv-develop"
command -v dcraw_emu >/dev/null 2>&1 && programs="$programs dcraw_emu-ppg dcraw_emu-ahd"
if [ "$PEERS" = "--peers" ]; then
    command -v darktable-cli >/dev/null 2>&1 && programs="$programs darktable-cli"
    command -v rawtherapee-cli >/dev/null 2>&1 && programs="$programs rawtherapee-cli"
fi
# LibRaw's OpenMP threads sleep while they wait instead of spinning on the cores.
export OMP_WAIT_POLICY=PASSIVE

run() { # program file round -> "seconds kilobytes cpu-seconds"
    in=$WORK/bench.$2
    [ "$2" = dng1 ] && in=$WORK/one-strip.dng
    out=$OUT/out-$1-$2-$3.tif
    copy=
    # dcraw_emu reads a DNG by its name's ending.
    ext=$2
    [ "$ext" = dng1 ] && ext=dng
    case $1 in
    lmv-develop) set -- "$DEVELOP" "$in" "$out" ;;
    # dcraw_emu writes its TIFF beside its input, named after it: a copy of its own.
    dcraw_emu-ppg) copy=$OUT/out-$1-$2-$3.$ext
               cp "$in" "$copy"
               out=$copy.tiff
               set -- dcraw_emu -T -6 -w -q 2 "$copy" ;;
    dcraw_emu-ahd) copy=$OUT/out-$1-$2-$3.$ext
               cp "$in" "$copy"
               out=$copy.tiff
               set -- dcraw_emu -T -6 "$copy" ;;
    darktable-cli) set -- darktable-cli "$in" "$out" --core --configdir "$WORK/dt-$3" --library :memory: \
                          --conf plugins/imageio/format/tiff/bpp=16 ;;
    rawtherapee-cli) set -- rawtherapee-cli -q -o "$out" -t -b16 -Y -d -c "$in" ;;
    esac
    # A peer that cannot read a file is noted and left out of that file's figures.
    [ -z "$SYNC" ] || set -- sh -c '"$@" && sync "$0"' "$out" "$@"
    # The wall time from the clock's nanoseconds: the timer's own counts hundredths.
    t0=$(date +%s.%N)
    /usr/bin/time -f "%e %M %U %S" -o "$WORK/time" "$@" >"$WORK/log" 2>&1 || { echo "$1 failed:" >&2; tail -3 "$WORK/log" >&2; echo failed; return 0; }
    t1=$(date +%s.%N)
    [ -s "$out" ] || { echo "$1 wrote no TIFF" >&2; echo failed; return 0; }
    rm -f "$out" ${copy:+"$copy"}
    awk -v w="$(echo "$t1 - $t0" | bc)" '{printf "%.3f %s %.2f\n", w, $2, $3 + $4}' "$WORK/time"
}

: > "$WORK/loads"
for round in $(seq 1 "$ROUNDS"); do
    cut -d' ' -f1 /proc/loadavg >> "$WORK/loads"
    for f in $files; do
        for p in $programs; do
            r=$(run "$p" "$f" "$round")
            echo "round $round $f $p $r" | tee -a "$WORK/rounds"
        done
    done
done

median() {
    if [ -n "$BEST" ]; then sort -n | head -1; return; fi
    sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'
}
# The median of column $3 (5 time, 6 peak, 7 CPU) of program $2 on file $1, over the rounds it did not fail.
figure() { awk -v f="$1" -v p="$2" -v c="$3" '$3==f && $4==p && $5!="failed" {print $c}' "$WORK/rounds" | median; }
dng=$(figure dng lmv-develop 5)
echo "$ROUNDS rounds, $([ -n "$BEST" ] && echo "the best of them" || echo medians); $(nproc) cores; load average during the rounds $(sort -g "$WORK/loads" | head -1)-$(sort -g "$WORK/loads" | tail -1), now $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(ratios: to dcraw_emu -T -6 -w -q 2, like for like (PPG); to dcraw_emu -T -6 (AHD); to lmv-develop)"
for f in $files; do
    base=$(figure "$f" lmv-develop 5)
    floor=$(figure "$f" dcraw_emu-ppg 5)
    floorCpu=$(figure "$f" dcraw_emu-ppg 7)
    ahd=$(figure "$f" dcraw_emu-ahd 5)
    for p in $programs; do
        if ! awk -v f="$f" -v p="$p" '$3==f && $4==p && $5!="failed" {n++} END {exit !n}' "$WORK/rounds"; then
            printf "%-4s %-16s failed in every round\n" "$f" "$p"
            continue
        fi
        t=$(figure "$f" "$p" 5)
        m=$(figure "$f" "$p" 6)
        c=$(figure "$f" "$p" 7)
        awk -v f="$f" -v p="$p" -v t="$t" -v m="$m" -v c="$c" -v b="$base" -v d="$dng" -v r="${floor:-}" -v rc="${floorCpu:-}" -v a="${ahd:-}" \
            -v what="$([ -n "$BEST" ] && echo best || echo median)" \
            'BEGIN {printf "%-4s %-16s %s %6.3f s  CPU %6.2f s  peak %5.0f MiB", f, p, what, t, c, m / 1024;
                    if (r != "" && r > 0) printf "  time / PPG %.2f", t / r;
                    if (rc != "" && rc > 0) printf "  CPU / PPG %.2f", c / rc;
                    if (a != "" && a > 0) printf "  time / AHD %.2f", t / a;
                    printf "  time / lmv-develop %.2f", t / b;
                    if (p == "lmv-develop") printf "  time / DNG %.2f", t / d; printf "\n"}'
    done
done
echo "load average now $(cut -d' ' -f1-3 /proc/loadavg)"
