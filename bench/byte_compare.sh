#!/usr/bin/env bash
# byte_compare.sh [--quick] [--keep] REFERENCE STAGE
#
# Whether every output of STAGE's programs is byte for byte REFERENCE's (another build's stage):
# lmv-correct (its presets, one and four engine threads, --json), lmv-correct --platform (JPEG,
# PNG and TIFF outputs, --json), the export session (LumivantOmnisLR -p "Zentro '21" -q 0.9, one
# session per stage, each photograph sent as a fresh copy) and lmv-develop (generated raw files of
# every reader family). STAGE runs each at LMV_THREADS=1, 4 and unset (all cores); REFERENCE
# unset: the results must not depend on the thread count. The photographs: the project's test
# photographs, those of ../shared/fixtures when it exists, and photographs made by REFERENCE's
# make-bench-photo at 1, 2, 6 and 12 MP (and 24 MP without --quick), with grain, one of them with
# a height that is no multiple of 16. Prints one line per difference and a summary; exits 1 when
# any output differs or fails in one build only. A check for developers, not a test (it takes
# minutes).
set -euo pipefail
usage="usage: byte_compare.sh [--quick] [--keep] REFERENCE STAGE"
quick= keep=
while [ "$#" -gt 0 ]; do
    case $1 in
    --quick) quick=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "byte_compare.sh: unknown option '$1'" >&2; echo "$usage" >&2; exit 2 ;;
    *) break ;;
    esac
done
[ "$#" -eq 2 ] || { echo "$usage" >&2; exit 2; }
ref=$(realpath "$1")
mine=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../testdata/photos
for s in "$ref" "$mine"; do
    [ -x "$s/bin/lmv-correct" ] || { echo "byte_compare.sh: no $s/bin/lmv-correct" >&2; exit 2; }
done
# The bench tools beside a stage (BUILD/stage, BUILD/bench), or a copied stage's ../bench.
tool() { local t=$ref/../bench/$1; [ -x "$t" ] || t=$mine/../bench/$1; [ -x "$t" ] && echo "$t"; }
out=$(mktemp -d /tmp/byte-compare-XXXXXX)
sessions=()
cleanup() {
    for s in "${sessions[@]}"; do [ -n "$s" ] && kill "$s" 2> /dev/null || true; done
    [ -n "$keep" ] && echo "kept $out" || rm -rf "$out"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR

# The photographs, each once whatever folder holds it.
photos=()
declare -A seen
for f in "$data"/* /work/shared/fixtures/photos/*; do
    [ -f "$f" ] || continue
    case $f in *.md) continue ;; esac
    sum=$(md5sum < "$f" | cut -c1-32)
    [ -n "${seen[$sum]:-}" ] && continue
    seen[$sum]=1
    photos+=("$f")
done
maker=$(tool make-bench-photo || true)
if [ -n "$maker" ]; then
    mkdir -p "$out/photos"
    specs="coffee.png:1224:816:1mp chelsea.png:1732:1155:2mp rocket.jpg:3000:2000:6mp astronaut.png:2001:1333:odd"
    specs="$specs coffee.png:4240:2832:12mp"
    [ -n "$quick" ] || specs="$specs rocket.jpg:6000:4000:24mp"
    for spec in $specs; do
        IFS=: read -r name w h kind <<< "$spec"
        "$maker" --sample "$data/$name" --noise 8 "$out/photos/${name%.*}-$kind.jpg" "$w" "$h" > /dev/null ||
            { echo "byte_compare.sh: make-bench-photo failed on $name" >&2; exit 1; }
        photos+=("$out/photos/${name%.*}-$kind.jpg")
    done
else
    echo "byte_compare.sh: no make-bench-photo beside the stages: the test photographs only" >&2
fi
raws=()
dng=$(tool make-bench-dng || true)
raw=$(tool make-bench-raw || true)
if [ -n "$dng" ] && [ -n "$raw" ] && [ -x "$ref/bin/lmv-develop" ]; then
    mkdir -p "$out/raws"
    "$dng" "$out/raws/strips.dng" 1500 1000 > /dev/null 2>&1 && raws+=("$out/raws/strips.dng")
    "$dng" --one-strip "$out/raws/one-strip.dng" 1500 1000 > /dev/null 2>&1 && raws+=("$out/raws/one-strip.dng")
    for e in pef arw cr2 nef; do
        "$raw" "$out/raws/bench.$e" 1500 1000 > /dev/null 2>&1 && raws+=("$out/raws/bench.$e")
    done
fi

same=0 differ=0 absent=0
# compare LABEL FILE-A FILE-B: both present and equal, or both absent (a run that failed in both).
compare() {
    if [ -e "$2" ] && [ -e "$3" ] && cmp -s "$2" "$3"; then
        same=$((same + 1))
    elif [ ! -e "$2" ] && [ ! -e "$3" ]; then
        absent=$((absent + 1))
        echo "absent in both: $1"
    else
        differ=$((differ + 1))
        echo "DIFFERS: $1"
    fi
}
# run STAGE THREADS OUTFILE-PREFIX COMMAND...: the command's output files under the prefix and its
# standard output in PREFIX.stdout (nothing when it failed: its exit status in PREFIX.status).
run() {
    local stage=$1 threads=$2 prefix=$3
    shift 3
    local status=0
    if [ "$threads" = all ]; then
        env -u LMV_THREADS LD_LIBRARY_PATH="$stage/lib/lumivant" XDG_CONFIG_HOME="$out/xdg/config" \
            XDG_DATA_HOME="$out/xdg/data" XDG_CACHE_HOME="$out/xdg/cache" "$@" > "$prefix.stdout" 2> /dev/null || status=$?
    else
        env LMV_THREADS="$threads" LD_LIBRARY_PATH="$stage/lib/lumivant" XDG_CONFIG_HOME="$out/xdg/config" \
            XDG_DATA_HOME="$out/xdg/data" XDG_CACHE_HOME="$out/xdg/cache" "$@" > "$prefix.stdout" 2> /dev/null || status=$?
    fi
    echo "$status" > "$prefix.status"
}
mkdir -p "$out/xdg" "$out/o"
threadsOf=(all 1 4)
# Every command line of the programs, as "name|args" with IN and OUT for the files.
cases=()
for p in "${photos[@]}"; do
    b=$(basename "$p")
    cases+=("$b plain|lmv-correct|IN|OUT.jpg" "$b plain-t1|lmv-correct|--threads|1|IN|OUT.jpg"
            "$b json|lmv-correct|--json|IN|OUT.png" "$b platform|lmv-correct|--platform|IN|OUT.jpg"
            "$b platform-json|lmv-correct|--platform|--json|IN|OUT.tif")
    if [ -z "$quick" ]; then
        for preset in 0 3 5 8; do cases+=("$b preset$preset|lmv-correct|--preset|$preset|IN|OUT.tif"); done
        cases+=("$b platform-png|lmv-correct|--platform|IN|OUT.png")
    fi
done
for r in "${raws[@]}"; do
    cases+=("$(basename "$r") develop|lmv-develop|IN|OUT.tif")
done
for c in "${cases[@]}"; do
    label=${c%%|*}
    IFS='|' read -r -a argv <<< "${c#*|}"
    prog=${argv[0]}
    in=
    for p in "${photos[@]}" "${raws[@]}"; do [ "$(basename "$p")" = "${label%% *}" ] && in=$p; done
    ext=${argv[-1]#OUT}
    for k in ref "${threadsOf[@]}"; do
        stage=$mine threads=$k
        [ "$k" = ref ] && { stage=$ref; threads=all; }
        prefix=$out/o/$k
        rm -f "$prefix"*
        args=()
        for a in "${argv[@]:1}"; do
            case $a in IN) args+=("$in") ;; OUT*) args+=("$prefix$ext") ;; *) args+=("$a") ;; esac
        done
        run "$stage" "$threads" "$prefix" "$stage/bin/$prog" "${args[@]}"
        # The JSON names the files and the engine's path: those are the runs', not the results'.
        sed -i -e "s#$prefix#OUT#g" -e "s#$stage#STAGE#g" "$prefix.stdout"
    done
    for k in "${threadsOf[@]}"; do
        compare "$label (threads $k) output" "$out/o/ref$ext" "$out/o/$k$ext"
        compare "$label (threads $k) standard output" "$out/o/ref.stdout" "$out/o/$k.stdout"
        compare "$label (threads $k) exit status" "$out/o/ref.status" "$out/o/$k.status"
    done
done

# The export session: one per stage and thread count, every photograph sent in turn.
session_outputs() {  # stage threads name
    local stage=$1 threads=$2 d=$out/session-$3
    mkdir -p "$d/config" "$d/data" "$d/cache" "$d/tmp" "$d/out"
    local envs=(XDG_CONFIG_HOME="$d/config" XDG_DATA_HOME="$d/data" XDG_CACHE_HOME="$d/cache" TMPDIR="$d/tmp"
                LD_LIBRARY_PATH="$stage/lib/lumivant")
    [ "$threads" = all ] || envs+=(LMV_THREADS="$threads")
    env -u LMV_THREADS "${envs[@]}" "$stage/bin/LumivantOmnisLR" -p "Zentro '21" -q 0.9 > /dev/null 2>&1 &
    sessions+=($!)
    local i=0
    for p in "${photos[@]}"; do
        local copy=$d/out/$i-$(basename "$p")
        cp "$p" "$copy"
        env -u LMV_THREADS "${envs[@]}" "$stage/bin/LumivantOmnisLR" "$copy" > /dev/null 2>&1 || echo failed > "$copy.failed"
        i=$((i + 1))
    done
    env -u LMV_THREADS "${envs[@]}" "$stage/bin/LumivantOmnisLR" -s > /dev/null 2>&1 || true
    wait "${sessions[-1]}" 2> /dev/null || true
    sessions[-1]=
}
if [ -x "$ref/bin/LumivantOmnisLR" ] && [ -x "$mine/bin/LumivantOmnisLR" ]; then
    session_outputs "$ref" all ref
    for k in "${threadsOf[@]}"; do
        session_outputs "$mine" "$k" "$k"
        for f in "$out/session-ref/out"/*; do
            compare "session $(basename "$f") (threads $k)" "$f" "$out/session-$k/out/$(basename "$f")"
        done
    done
fi

echo "byte_compare: $same the same, $differ different, $absent absent in both (${#photos[@]} photographs, ${#raws[@]} raw files," \
    "threads ${threadsOf[*]}; reference $ref)"
[ "$differ" -eq 0 ]
