#!/usr/bin/env bash
# sender_bench.sh [--rounds N] [--batch-only] STAGE [BEFORE]
#
# A photograph as the photo manager pays for it: one `LumivantOmnisLR photo.jpg` process per
# photograph beside a running session (STAGE's, and BEFORE's when given), each on a fresh copy,
# beside the floor `djpeg | cjpeg -quality 92` of the same file. Both are timed by the shell's own
# clock (EPOCHREALTIME: no process of the timer's own in either figure), in ms. The photographs:
# the test data's coffee at 1, 2, 6, 12 and 24 MP (1224 x 816 ... 6000 x 4000) with Gaussian grain
# of deviation 8, made by make-bench-photo (beside STAGE in BUILD/bench, or LMV_MAKE_BENCH_PHOTO).
# Rounds interleave every command on every size; each figure is the best of the N rounds
# (default 5), with the load average of the rounds beside it. Beside them, a 64 x 64 colour JPEG
# the session corrects, a 64 x 64 greyscale one it refuses (status 255, its sender saying why) and
# `LumivantOmnisLR --help`, each timed whole.
# Then the sender's own start: exec to the last write of its request on the socket, best and median
# of 4 x N senders, from perf trace (the kernel's tracepoints) or else an strace timeline (an upper bound).
# Then a batch: 64 photographs of 2 MP (the test data's coffee, chelsea, rocket and astronaut with
# grain of deviation 7 and 8, eight copies of each) through the session by 8 senders at once,
# beside `lmv-correct --platform`, `lmv-correct` (its engine mode), ImageMagick's -auto-level
# -auto-gamma and the floor on as many jobs as the machine has cores (xargs -P), best of N.
# With BEFORE, whether each photograph's output of the session is byte for byte BEFORE's.
# A timed tool, not a test.
set -euo pipefail
usage="usage: sender_bench.sh [--rounds N] [--batch-only] STAGE [BEFORE]"
rounds=5
batchOnly=
while [ "$#" -gt 0 ]; do
    case $1 in
    --rounds) [ "$#" -ge 2 ] || { echo "$usage" >&2; exit 2; }; rounds=$2; shift 2 ;;
    --batch-only) batchOnly=1; shift ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "sender_bench.sh: unknown option '$1'" >&2; echo "$usage" >&2; exit 2 ;;
    *) break ;;
    esac
done
[ "$#" -eq 1 ] || [ "$#" -eq 2 ] || { echo "$usage" >&2; exit 2; }
[ "${BASH_VERSINFO[0]}" -ge 5 ] || { echo "sender_bench.sh: needs bash 5 (EPOCHREALTIME)" >&2; exit 2; }
stages=("$(realpath "$1")")
names=(after)
if [ "$#" -eq 2 ]; then
    stages+=("$(realpath "$2")")
    names+=(before)
fi
for tool in djpeg cjpeg; do
    command -v "$tool" > /dev/null || { echo "sender_bench.sh: needs $tool (libjpeg-turbo-progs)" >&2; exit 2; }
done
im=$(command -v convert-im6.q16 || command -v magick || true)
maker=${LMV_MAKE_BENCH_PHOTO:-${stages[0]}/../bench/make-bench-photo}
[ -x "$maker" ] || { echo "sender_bench.sh: build make-bench-photo (or set LMV_MAKE_BENCH_PHOTO)" >&2; exit 2; }
data=$(cd "$(dirname "$0")/../testdata/photos" && pwd)
out=$(mktemp -d /tmp/sender-bench-XXXXXX)
sessions=()
cleanup() {
    for s in "${sessions[@]}"; do
        [ -n "$s" ] && kill "$s" 2> /dev/null || true
    done
    rm -rf "$out"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR
load() { cut -d' ' -f1 /proc/loadavg; }
jobs=$(nproc)

sizes=(1224x816:1mp 1732x1155:2mp 3000x2000:6mp 4240x2832:12mp 6000x4000:24mp)
photos=()
if [ -z "$batchOnly" ]; then
    for size in "${sizes[@]}"; do
        IFS=x: read -r w h name <<< "$size"
        "$maker" --sample "$data/coffee.png" --noise 8 "$out/coffee-$name.jpg" "$w" "$h" > /dev/null
        photos+=("$out/coffee-$name.jpg")
    done
fi
# The small ones: a 64 x 64 colour JPEG the session corrects and a greyscale one it refuses (255),
# whose sender says why; and the usage a sender asked for help prints.
if [ -z "$batchOnly" ]; then
    "$maker" --sample "$data/coffee.png" --noise 8 "$out/small-colour.jpg" 64 64 > /dev/null
    djpeg -grayscale "$out/small-colour.jpg" | cjpeg -quality 92 > "$out/small-grey.jpg"
fi
mkdir -p "$out/batch-src"
for sample in coffee.png chelsea.png rocket.jpg astronaut.png; do
    for noise in 7 8; do
        "$maker" --sample "$data/$sample" --noise "$noise" "$out/batch-src/${sample%.*}-$noise.jpg" 1732 1155 > /dev/null
    done
done

# Each stage's session has its own settings, data, cache and temporary folder (so its own channel).
for k in "${!stages[@]}"; do
    d="$out/${names[$k]}"
    mkdir -p "$d/config" "$d/data" "$d/cache" "$d/tmp"
    (
        export XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp"
        exec "${stages[$k]}/bin/LumivantOmnisLR" -p "Zentro '21" -q 0.9
    ) &
    sessions[$k]=$!
done
envOf() {
    local d="$out/${names[$1]}"
    echo "XDG_CONFIG_HOME=$d/config XDG_DATA_HOME=$d/data XDG_CACHE_HOME=$d/cache TMPDIR=$d/tmp"
}
# Runs the export helper of stage k with its session's environment.
lr() {
    local k=$1 d="$out/${names[$1]}"
    shift
    XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp" \
        "${stages[$k]}/bin/LumivantOmnisLR" "$@"
}
ms() { echo "($2 - $1) * 1000" | bc -l; }
# The first photograph also waits for the session to listen: not timed.
for k in "${!stages[@]}"; do
    cp -f "$out/batch-src/coffee-8.jpg" "$out/warm.jpg"
    lr "$k" "$out/warm.jpg" > /dev/null 2>&1 || { echo "sender_bench.sh: ${names[$k]}'s session corrected nothing" >&2; exit 1; }
done

# rows: size command wall-ms
: > "$out/rows"
loads=("$(load)")
order() { if [ "$(($1 % 2))" = 1 ]; then echo "${!stages[@]}"; else echo "${!stages[@]}" | rev; fi; }
for i in $(seq "$rounds"); do
    for j in "${!photos[@]}"; do
        p=${photos[$j]}
        t0=$EPOCHREALTIME
        djpeg "$p" | cjpeg -quality 92 > "$out/floor.jpg"
        t1=$EPOCHREALTIME
        echo "$j floor $(ms "$t0" "$t1")" >> "$out/rows"
        for k in $(order "$i"); do
            cp -f "$p" "$out/copy.jpg"
            t0=$EPOCHREALTIME
            lr "$k" "$out/copy.jpg" > /dev/null 2>&1 || { echo "sender_bench.sh: a request failed" >&2; exit 1; }
            t1=$EPOCHREALTIME
            echo "$j sender$k $(ms "$t0" "$t1")" >> "$out/rows"
            echo "$j $k $(md5sum < "$out/copy.jpg" | cut -d' ' -f1)" >> "$out/sums"
        done
    done
    if [ "${#photos[@]}" -gt 0 ]; then
        for k in $(order "$i"); do
            cp -f "$out/small-colour.jpg" "$out/copy.jpg"
            t0=$EPOCHREALTIME
            lr "$k" "$out/copy.jpg" > /dev/null 2>&1 || { echo "sender_bench.sh: the small colour photograph failed" >&2; exit 1; }
            t1=$EPOCHREALTIME
            echo "small corrected$k $(ms "$t0" "$t1")" >> "$out/rows"
            cp -f "$out/small-grey.jpg" "$out/copy.jpg"
            t0=$EPOCHREALTIME
            status=0
            lr "$k" "$out/copy.jpg" > /dev/null 2>&1 || status=$?
            t1=$EPOCHREALTIME
            [ "$status" = 255 ] || { echo "sender_bench.sh: the greyscale photograph was answered $status, not 255" >&2; exit 1; }
            echo "small refused$k $(ms "$t0" "$t1")" >> "$out/rows"
            t0=$EPOCHREALTIME
            status=0
            lr "$k" --help > /dev/null 2>&1 || status=$?
            t1=$EPOCHREALTIME
            echo "small help$k $(ms "$t0" "$t1")" >> "$out/rows"
        done
    fi
    loads+=("$(load)")
done
best() { awk -v j="$1" -v c="$2" '$1 == j && $2 == c { print $3 }' "$out/rows" | sort -g | head -1; }
range() { printf '%s\n' "$@" | sort -g | sed -n '1p;$p' | paste -sd- -; }
if [ "${#photos[@]}" -gt 0 ]; then
    echo "the sender as the photo manager runs it: best of $rounds interleaved rounds, ms; $jobs cores; load average (1 min) $(range "${loads[@]}")"
    printf '%-8s %8s' size floor
    for k in "${!stages[@]}"; do printf ' | %-6s %8s %8s' "${names[$k]}" sender "x floor"; done
    [ "${#stages[@]}" -eq 2 ] && printf ' | %s' "after / before"
    echo
    for j in "${!photos[@]}"; do
        f=$(best "$j" floor)
        printf '%-8s %8.1f' "${sizes[$j]##*:}" "$f"
        for k in "${!stages[@]}"; do
            s=$(best "$j" "sender$k")
            printf ' | %-6s %8.1f %8.2f' "" "$s" "$(echo "$s / $f" | bc -l)"
        done
        [ "${#stages[@]}" -eq 2 ] && printf ' | %.2f' "$(echo "$(best "$j" sender0) / $(best "$j" sender1)" | bc -l)"
        echo
    done
    printf 'a 64 x 64 JPEG, sender counted, ms:'
    for k in "${!stages[@]}"; do
        printf ' | %s: corrected %.1f, refused (255) %.1f, --help %.1f' "${names[$k]}" \
            "$(best small "corrected$k")" "$(best small "refused$k")" "$(best small "help$k")"
    done
    echo
    if [ "${#stages[@]}" -eq 2 ]; then
        same=0
        for j in "${!photos[@]}"; do
            a=$(awk -v j="$j" '$1 == j && $2 == 0 { print $3 }' "$out/sums" | sort -u)
            b=$(awk -v j="$j" '$1 == j && $2 == 1 { print $3 }' "$out/sums" | sort -u)
            [ -n "$a" ] && [ "$a" = "$b" ] && same=$((same + 1))
        done
        echo "outputs of the session: byte for byte those of before on $same of ${#photos[@]} sizes"
    fi
    # The sender's own start: its exec to the last write of its request on the socket. perf trace
    # reads the kernel's tracepoints, which cost the traced process next to nothing; strace (the
    # fallback) stops it at every traced call, so its figure is an upper bound. Best and median of
    # 4 x rounds senders.
    starts=$((rounds * 4))
    for k in "${!stages[@]}"; do
        : > "$out/starts"
        for i in $(seq "$starts"); do
            cp -f "${photos[1]}" "$out/copy.jpg"
            if command -v perf > /dev/null && perf trace -e sched:sched_process_exec -o /dev/null true > /dev/null 2>&1; then
                how="perf trace of the kernel's exec and write tracepoints"
                env $(envOf "$k") perf trace -e 'sched:sched_process_exec,syscalls:sys_enter_write' -o "$out/trace" \
                    "${stages[$k]}/bin/LumivantOmnisLR" "$out/copy.jpg" > /dev/null 2>&1 || true
                awk '/sched_process_exec/ && t0 == "" { t0 = $1 } /socket:/ { t1 = $1 }
                     END { if (t0 != "" && t1 != "") printf "%.3f\n", t1 - t0 }' "$out/trace" >> "$out/starts"
            elif command -v strace > /dev/null; then
                how="strace timeline, an upper bound"
                env $(envOf "$k") strace -f -ttt -s 4096 -e trace=execve,write -o "$out/trace" \
                    "${stages[$k]}/bin/LumivantOmnisLR" "$out/copy.jpg" > /dev/null 2>&1 || true
                awk -v needle="$out/copy.jpg" '/ execve\(/ && !t0 { t0 = $2 } / write\(/ && index($0, needle) && !t1 { t1 = $2 }
                     END { if (t0 && t1) printf "%.3f\n", (t1 - t0) * 1000 }' "$out/trace" >> "$out/starts"
            else
                break
            fi
        done
        if [ -s "$out/starts" ]; then
            n=$(wc -l < "$out/starts")
            printf '%s: the sender'"'"'s exec to its request on the socket (%s): best %.1f ms, median %.1f ms of %d\n' \
                "${names[$k]}" "$how" "$(sort -g "$out/starts" | head -1)" "$(sort -g "$out/starts" | sed -n "$(((n + 1) / 2))p")" "$n"
        fi
    done
fi

# The batch: each road on the same 64 photographs, best of the rounds.
batchRun() {
    rm -rf "$out/batch"
    mkdir -p "$out/batch"
    for f in "$out"/batch-src/*.jpg; do
        for c in 1 2 3 4 5 6 7 8; do cp -f "$f" "$out/batch/$c-$(basename "$f")"; done
    done
    local t0 t1 c0=0
    case $1 in
    session*) c0=$(cpuOf "${sessions[${1#session}]}") ;;
    esac
    t0=$EPOCHREALTIME
    case $1 in
    session*) env $(envOf "${1#session}") sh -c 'ls "$1"/*.jpg | xargs -d "\n" -n 1 -P 8 "$2" > /dev/null 2>&1' \
                  sh "$out/batch" "${stages[${1#session}]}/bin/LumivantOmnisLR" ;;
    platform) ls "$out"/batch/*.jpg | xargs -d '\n' -I{} -P "$jobs" "${stages[0]}/bin/lmv-correct" --platform {} {}.out.jpg ;;
    engine) ls "$out"/batch/*.jpg | xargs -d '\n' -I{} -P "$jobs" "${stages[0]}/bin/lmv-correct" {} {}.out.jpg ;;
    im) ls "$out"/batch/*.jpg | xargs -d '\n' -I{} -P "$jobs" "$im" {} -auto-level -auto-gamma -quality 92 {}.out.jpg ;;
    floor) ls "$out"/batch/*.jpg | xargs -d '\n' -I{} -P "$jobs" sh -c 'djpeg "$1" | cjpeg -quality 92 > "$1.out.jpg"' sh {} ;;
    esac
    t1=$EPOCHREALTIME
    local cores=
    # The session's own processor time over the batch, in cores: what its one-after-another
    # requests leave of the machine.
    case $1 in
    session*) cores=$(echo "($(cpuOf "${sessions[${1#session}]}") - $c0) / ($t1 - $t0)" | bc -l) ;;
    esac
    echo "batch $1 $(echo "$t1 - $t0" | bc -l) $cores" >> "$out/batchrows"
}
cpuOf() { awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"; }
roads=()
for k in "${!stages[@]}"; do roads+=("session$k"); done
roads+=(platform engine floor)
[ -n "$im" ] && roads+=(im)
bloads=("$(load)")
for i in $(seq "$rounds"); do
    for r in "${roads[@]}"; do batchRun "$r"; done
    bloads+=("$(load)")
done
echo "batch: 64 photographs of 2 MP, best of $rounds rounds, s; load average (1 min) $(range "${bloads[@]}")"
for r in "${roads[@]}"; do
    b=$(awk -v r="$r" '$2 == r { print $3 }' "$out/batchrows" | sort -g | head -1)
    c=$(awk -v r="$r" -v b="$b" '$2 == r && $3 == b { print $4 }' "$out/batchrows" | head -1)
    case $r in
    session*) label="the session (${names[${r#session}]}), 8 senders at once" ;;
    platform) label="lmv-correct --platform, $jobs jobs" ;;
    engine) label="lmv-correct (engine mode), $jobs jobs" ;;
    im) label="ImageMagick -auto-level -auto-gamma, $jobs jobs" ;;
    floor) label="the floor, $jobs jobs" ;;
    esac
    printf '  %-52s %6.2f s (%.0f ms a photograph)' "$label" "$b" "$(echo "$b * 1000 / 64" | bc -l)"
    [ -n "$c" ] && printf ', the session busy on %.1f of %d cores' "$c" "$jobs"
    echo
done
for k in "${!stages[@]}"; do
    lr "$k" -s > /dev/null 2>&1 || true
    wait "${sessions[$k]}" || true
    sessions[$k]=
done
