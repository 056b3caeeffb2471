#!/usr/bin/env bash
# export_helper_bench.sh [--install] [--sizes] [--best] [--photo FILE]... ROUNDS STAGE [BEFORE]
#
# The export helper's time per photograph in its hidden session (one sender at a time, each
# correcting a fresh copy in place) beside the floor (djpeg | cjpeg -quality 92 of the same file),
# ImageMagick's -auto-level -auto-gamma and `lmv-correct --platform` of the same photograph, all
# taking turns in each round. The photographs are noisy ones and sent in turn, never one over and
# over: by default real photographs of the test data enlarged with Gaussian grain of deviation 8
# by make-bench-photo (beside STAGE in BUILD/bench, or LMV_MAKE_BENCH_PHOTO): coffee, chelsea and
# rocket at 6000 x 4000 and astronaut at 4900 x 4900 (24 MP), chelsea at 6000 x 4000 carrying the
# common 3,144-byte sRGB profile (astronaut.png's) and rocket at 6000 x 4000 carrying a wide-gamut
# one (STAGE's Adobe RGB profile: the same samples, said to be in that space), and coffee at
# 4240 x 2832 (12 MP); --photo (at least three different files) names others. Prints, with the load average beside every table, per photograph the medians of
# the floor, the session and --platform (their CPU seconds and ratios to that photograph's floor)
# and ImageMagick's ratio to each; then one photograph sent again and again to the same session,
# for comparison with the turns; the peak memory as a multiple of the largest decoded RGBA image;
# and the peak of the session over a 24 MP photograph (the first) sent after a 48 MP one
# (8500 x 5650, generated; from the memory the session holds when the 24 MP one is sent). With
# BEFORE, whether each photograph's outputs of the session and of --platform are byte for byte
# those of BEFORE. With BEFORE (another stage) its session and --platform run in the same rounds, and the
# ratios of STAGE to BEFORE are printed. --install installs the floor's and ImageMagick's Debian
# packages first. --sizes sends instead coffee at 1, 2, 6, 12 and 24 MP (1224 x 816, 1732 x 1155,
# 3000 x 2000, 4240 x 2832, 6000 x 4000: the fixed cost of a request beside the cost of its pixels),
# the 24 MP one also after the 48 MP one for the peak. --best prints the best (fastest) round of
# every figure instead of the median. A timed tool, not a test.
set -euo pipefail
usage="usage: export_helper_bench.sh [--install] [--sizes] [--best] [--photo FILE]... ROUNDS STAGE [BEFORE]"
install=
sizes=
best=
given=()
while [ "$#" -gt 0 ]; do
    case $1 in
    --install) install=1; shift ;;
    --sizes) sizes=1; shift ;;
    --best) best=1; shift ;;
    --photo) [ "$#" -ge 2 ] || { echo "$usage" >&2; exit 2; }; given+=("$(realpath "$2")"); shift 2 ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "export_helper_bench.sh: unknown option '$1'" >&2; echo "$usage" >&2; exit 2 ;;
    *) break ;;
    esac
done
if [ "$#" -ne 2 ] && [ "$#" -ne 3 ]; then
    echo "$usage" >&2
    exit 2
fi
rounds=$1
stages=("$(realpath "$2")")
names=(after)
if [ "$#" -eq 3 ]; then
    stages+=("$(realpath "$3")")
    names+=(before)
fi
if [ -n "$install" ] && ! { command -v djpeg && command -v cjpeg && command -v convert-im6.q16 && command -v bc &&
                            [ -x /usr/bin/time ]; } > /dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libjpeg-turbo-progs imagemagick bc time \
        > /dev/null
fi
# The real ImageMagick when a wrapper stands first on PATH.
im=$(command -v convert-im6.q16 || command -v magick || command -v convert || true)
djpeg=$(command -v djpeg || true)
cjpeg=$(command -v cjpeg || true)
timer=/usr/bin/time
[ -x "$timer" ] || { echo "export_helper_bench.sh: needs /usr/bin/time (the time package)" >&2; exit 2; }
command -v bc > /dev/null || { echo "export_helper_bench.sh: needs bc" >&2; exit 2; }
out=$(mktemp -d /tmp/export-helper-bench-XXXXXX)
sessions=()
cleanup() {
    for s in "${sessions[@]}"; do
        [ -n "$s" ] && kill "$s" 2> /dev/null || true
    done
    rm -rf "$out"
}
trap cleanup EXIT

# The photographs.
. "$(dirname "$0")/bench_photos.sh"
photos=()
if [ "${#given[@]}" -gt 0 ]; then
    if [ "$(printf '%s\n' "${given[@]}" | xargs -d '\n' md5sum | awk '{ print $1 }' | sort -u | wc -l)" -lt 3 ]; then
        echo "export_helper_bench.sh: --photo needs at least three different photographs" >&2
        exit 2
    fi
    photos=("${given[@]}")
else
    maker=${LMV_MAKE_BENCH_PHOTO:-${stages[0]}/../bench/make-bench-photo}
    data=$(cd "$(dirname "$0")/../testdata/photos" && pwd)
    [ -x "$maker" ] || { echo "export_helper_bench.sh: build make-bench-photo (or set LMV_MAKE_BENCH_PHOTO)" >&2; exit 2; }
    if [ -n "$sizes" ]; then
        for size in 1224x816:1mp 1732x1155:2mp 3000x2000:6mp 4240x2832:12mp 6000x4000:24mp; do
            IFS=x: read -r w h name <<< "$size"
            "$maker" --sample "$data/coffee.png" --noise 8 "$out/coffee-$name.jpg" "$w" "$h" ||
                { echo "export_helper_bench.sh: make-bench-photo failed at $w x $h" >&2; exit 1; }
            photos+=("$out/coffee-$name.jpg")
        done
        afterPhoto=$out/coffee-24mp.jpg
    else
        make_bench_photos export_helper_bench.sh "$maker" "$data" "${stages[0]}" "$out"
        afterPhoto=${photos[0]}
    fi
    "$maker" --sample "$data/chelsea.png" --noise 8 "$out/large48.jpg" 8500 5650 ||
        { echo "export_helper_bench.sh: make-bench-photo failed on the 48 MP photograph" >&2; exit 1; }
    large=$out/large48.jpg
fi

export QT_QPA_PLATFORM=offscreen
now() { date +%s.%N; }
load() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The figure of a set of rounds: the median, or with --best the smallest.
statistic() { if [ -n "$best" ]; then sort -g | head -1; else median; fi; }
# "wall cpu peakKiB" of a command under the timer, or nothing when it failed: the wall time from
# the clock's nanoseconds (the timer's own counts hundredths, a floor's whole time at 2 MP).
timed() {
    local t0 t1
    t0=$(now)
    "$timer" -o "$out/time.txt" -f "%e %U %S %M" "$@" > /dev/null 2>&1 || return 1
    t1=$(now)
    awk -v w="$(echo "$t1 - $t0" | bc)" '{ printf "%.4f %.3f %s\n", w, $2 + $3, $4 }' "$out/time.txt"
}
# User and system CPU seconds of a process so far.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }

# Each stage's session has its own settings, data, usage events and temporary folder (so its own
# start-up lock and channel).
unset XDG_RUNTIME_DIR
for k in "${!stages[@]}"; do
    d="$out/${names[$k]}"
    mkdir -p "$d/config" "$d/data" "$d/cache" "$d/tmp"
    (
        export XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp"
        export LD_LIBRARY_PATH="${stages[$k]}/lib/lumivant"
        exec "${stages[$k]}/bin/LumivantOmnisLR" -p "Zentro '21" -q 0.9
    ) &
    sessions[$k]=$!
done
# Runs the export helper of stage k with its session's environment.
lr() {
    local k=$1
    shift
    local d="$out/${names[$k]}"
    XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp" \
        LD_LIBRARY_PATH="${stages[$k]}/lib/lumivant" "${stages[$k]}/bin/LumivantOmnisLR" "$@"
}
# One photograph through session k: "wall cpu" (the session's CPU over the request).
session() {
    local k=$1 photo=$2 copy=$3
    cp -f "$photo" "$copy"
    local c t
    c=$(cpu "${sessions[$k]}")
    t=$(now)
    lr "$k" "$copy" > /dev/null 2>&1 || return 1
    echo "$(echo "$(now) - $t" | bc) $(echo "$(cpu "${sessions[$k]}") - $c" | bc)"
    [ -z "${4:-}" ] || echo "$4 session $k $(md5sum < "$copy" | cut -d' ' -f1)" >> "$out/sums"
    rm -f "$copy"
}
# The first photograph also waits for the session to listen: it is not timed.
for k in "${!stages[@]}"; do
    session "$k" "${photos[0]}" "$out/warm$k.jpg" > /dev/null ||
        { echo "export_helper_bench.sh: the session did not correct a photograph" >&2; exit 1; }
done

# rows: photo-index command stage wall cpu peakKiB
: > "$out/rows"
loads=()
fail() { echo "export_helper_bench.sh: round $1: $2 failed on $(basename "$3")" >&2; exit 1; }
# The stages change places every round: the one that follows ImageMagick (or the other) does not
# always pay for what that left behind.
order() { if [ "$(($1 % 2))" = 1 ]; then echo "${!stages[@]}"; else echo "${!stages[@]}" | rev; fi; }
for i in $(seq "$rounds"); do
    loads+=("$(load)")
    for j in "${!photos[@]}"; do
        p=${photos[$j]}
        for k in $(order "$i"); do
            r=$(session "$k" "$p" "$out/p$i-$j-$k.jpg" "$j") || fail "$i" session "$p"
            echo "$j session $k $r 0" >> "$out/rows"
        done
        if [ -n "$djpeg" ] && [ -n "$cjpeg" ]; then
            r=$(timed sh -c '"$1" "$2" | "$3" -quality 92 > "$4"' sh "$djpeg" "$p" "$cjpeg" "$out/floor.jpg") ||
                fail "$i" floor "$p"
            echo "$j floor 0 $r" >> "$out/rows"
        fi
        if [ -n "$im" ]; then
            r=$(timed "$im" "$p" -auto-level -auto-gamma -quality 92 "$out/im.jpg") || fail "$i" ImageMagick "$p"
            echo "$j im 0 $r" >> "$out/rows"
        fi
        for k in $(order "$i"); do
            # A copied stage's programs find its own libraries before those their run path names.
            r=$(LD_LIBRARY_PATH="${stages[$k]}/lib/lumivant" timed "${stages[$k]}/bin/lmv-correct" --platform "$p" "$out/platform.jpg") || fail "$i" --platform "$p"
            echo "$j platform $k $r" >> "$out/rows"
            echo "$j platform $k $(md5sum < "$out/platform.jpg" | cut -d' ' -f1)" >> "$out/sums"
        done
    done
done
loads+=("$(load)")
# The first photograph again and again to each session, in rounds of its own (the first one, after
# another photograph, not timed).
for k in "${!stages[@]}"; do
    session "$k" "${photos[0]}" "$out/again-$k.jpg" > /dev/null || fail 0 session "${photos[0]}"
done
for i in $(seq "$rounds"); do
    for k in "${!stages[@]}"; do
        r=$(session "$k" "${photos[0]}" "$out/again-$i-$k.jpg") || fail "$i" session "${photos[0]}"
        echo "0 again $k $r 0" >> "$out/rows"
    done
done
loads+=("$(load)")
for k in "${!stages[@]}"; do
    peak[$k]=$(awk '/^VmHWM/ { print $2 }' "/proc/${sessions[$k]}/status")
done
# A 24 MP photograph after a 48 MP one: the session's peak from the moment the 24 MP one is sent
# (the kernel's peak reset to what the session holds then).
if [ -n "${large:-}" ]; then
    for k in "${!stages[@]}"; do
        session "$k" "$large" "$out/large-$k.jpg" > /dev/null || fail 0 session "$large"
        echo 5 > "/proc/${sessions[$k]}/clear_refs"
        session "$k" "$afterPhoto" "$out/after-large-$k.jpg" > /dev/null || fail 0 session "$afterPhoto"
        afterLarge[$k]=$(awk '/^VmHWM/ { print $2 }' "/proc/${sessions[$k]}/status")
    done
fi
for k in "${!stages[@]}"; do
    lr "$k" -s > /dev/null 2>&1 || true
    wait "${sessions[$k]}" || true
    sessions[$k]=
done

# The decoded RGBA image of a JPEG, MiB, from its header.
rgba() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
i = 2
while i + 9 < len(data):
    marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
    if marker in (0xC0, 0xC1, 0xC2):
        h, w = struct.unpack(">HH", data[i + 5:i + 9])
        print(w * h * 4 / 1048576)
        break
    i += 2 + length
PY
}
# The median of column c (4 wall, 5 cpu) of command cmd, stage k, photograph j ("*": every one).
fig() { awk -v j="$1" -v cmd="$2" -v k="$3" -v c="$4" '(j == "*" || $1 == j) && $2 == cmd && $3 == k { print $c }' \
            "$out/rows" | statistic; }
big() { awk -v cmd="$1" -v k="$2" '$2 == cmd && $3 == k && $6 > m { m = $6 } END { print m + 0 }' "$out/rows"; }
div() { if [ -n "$1" ] && [ -n "$2" ]; then printf '%.2f' "$(echo "$1 / $2" | bc -l)"; else printf -- '-'; fi; }
lo=$(printf '%s\n' "${loads[@]}" | sort -g | head -1)
hi=$(printf '%s\n' "${loads[@]}" | sort -g | tail -1)
biggest=0
for p in "${photos[@]}"; do
    m=$(rgba "$p")
    [ "$(echo "$m > $biggest" | bc)" = 1 ] && biggest=$m
done

echo "$rounds rounds, $([ -n "$best" ] && echo "the best of them" || echo medians), the photographs in turn; $(nproc) cores; load average (1 min) during the rounds" \
    "$lo-$hi, now $(cut -d' ' -f1-3 /proc/loadavg)"
for k in "${!stages[@]}"; do
    echo "${names[$k]}: ${stages[$k]}"
done
printf '%-14s %7s %7s | %-6s %7s %7s %6s %6s | %-6s %7s %7s %6s %6s\n' photograph floor "CPU s" "" \
    session "x floor" "CPU s" "IM /" "" --platform "x floor" "CPU s" "IM /"
for j in "${!photos[@]}"; do
    f=$(fig "$j" floor 0 4)
    fc=$(fig "$j" floor 0 5)
    imw=$(fig "$j" im 0 4)
    for k in "${!stages[@]}"; do
        s=$(fig "$j" session "$k" 4)
        sc=$(fig "$j" session "$k" 5)
        pw=$(fig "$j" platform "$k" 4)
        pc=$(fig "$j" platform "$k" 5)
        printf '%-14s %7.3f %7.2f | %-6s %7.3f %7s %6.2f %6s | %-6s %7.3f %7s %6.2f %6s\n' \
            "$(basename "${photos[$j]}" .jpg)" "${f:-0}" "${fc:-0}" "${names[$k]}" "$s" "$(div "$s" "$f")" "$sc" \
            "$(div "$imw" "$s")" "" "$pw" "$(div "$pw" "$f")" "$pc" "$(div "$imw" "$pw")"
        echo "$j $k $(div "$s" "$f") $(div "$pw" "$f") $(div "$imw" "$s") $(div "$imw" "$pw") $sc" >> "$out/ratios"
    done
done
imm=$(fig '*' im 0 4)
[ -n "$imm" ] && echo "ImageMagick -auto-level -auto-gamma -quality 92: median $(printf '%.3f' "$imm") s," \
    "CPU $(fig '*' im 0 5) s (all photographs)"
echo "load average now $(cut -d' ' -f1-3 /proc/loadavg)"
for k in "${!stages[@]}"; do
    # The worst photograph of each figure: the targets hold on every one.
    awk -v n="${names[$k]}" -v k="$k" '$2 == k {
            if ($3 > s) s = $3; if ($4 > p) p = $4; if (a == "" || $5 < a) a = $5; if (b == "" || $6 < b) b = $6
            if ($7 > c) c = $7 }
        END { printf "%s, worst photograph: session %.2f x floor (%.2f CPU s), --platform %.2f x floor;" \
              " ImageMagick / session %s, / --platform %s\n", n, s, c, p, a, b }' "$out/ratios"
    again=$(fig 0 again "$k" 4)
    againc=$(fig 0 again "$k" 5)
    turn=$(fig 0 session "$k" 4)
    turnc=$(fig 0 session "$k" 5)
    echo "  $(basename "${photos[0]}" .jpg) again and again: $(printf '%.3f' "$again") s, $againc CPU s" \
        "(in turn with the others $(printf '%.3f' "$turn") s, $turnc CPU s)"
    sp=${peak[$k]}
    pp=$(big platform "$k")
    printf '  peak: session %.0f MiB (%.2f x the largest RGBA image, %.0f MiB), --platform %.0f MiB (%.2f x)\n' \
        "$(echo "$sp / 1024" | bc -l)" "$(echo "$sp / 1024 / $biggest" | bc -l)" "$biggest" \
        "$(echo "$pp / 1024" | bc -l)" "$(echo "$pp / 1024 / $biggest" | bc -l)"
    if [ -n "${afterLarge[$k]:-}" ]; then
        first=$(rgba "$afterPhoto")
        printf '  peak of the session over %s after a 48 MP photograph: %.0f MiB (%.2f x its RGBA image, %.0f MiB)\n' \
            "$(basename "$afterPhoto" .jpg)" "$(echo "${afterLarge[$k]} / 1024" | bc -l)" \
            "$(echo "${afterLarge[$k]} / 1024 / $first" | bc -l)" "$first"
    fi
done
echo "(the session's CPU is per photograph, its peak that of the whole session; load average now" \
    "$(cut -d' ' -f1-3 /proc/loadavg))"
if [ "${#stages[@]}" -eq 2 ]; then
    # Every round's output of a photograph, per program, against BEFORE's.
    for cmd in session platform; do
        same=0 differ=()
        for j in "${!photos[@]}"; do
            a=$(awk -v j="$j" -v c="$cmd" '$1 == j && $2 == c && $3 == 0 { print $4 }' "$out/sums" | sort -u)
            b=$(awk -v j="$j" -v c="$cmd" '$1 == j && $2 == c && $3 == 1 { print $4 }' "$out/sums" | sort -u)
            if [ -n "$a" ] && [ "$a" = "$b" ]; then same=$((same + 1)); else differ+=("$(basename "${photos[$j]}" .jpg)"); fi
        done
        echo "outputs of $cmd: byte for byte those of before on $same of ${#photos[@]} photographs${differ[*]:+; differ: ${differ[*]}}"
    done
    printf 'after / before, all photographs: session %s (CPU %s), lmv-correct --platform %s (CPU %s)\n' \
        "$(div "$(fig '*' session 0 4)" "$(fig '*' session 1 4)")" "$(div "$(fig '*' session 0 5)" "$(fig '*' session 1 5)")" \
        "$(div "$(fig '*' platform 0 4)" "$(fig '*' platform 1 4)")" "$(div "$(fig '*' platform 0 5)" "$(fig '*' platform 1 5)")"
fi
