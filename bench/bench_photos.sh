# Sourced by the benches: make_bench_photos WHO MAKER DATA STAGE OUT appends to `photos` the bench's
# photographs, made by MAKER (make-bench-photo) from the test data's photographs in DATA: coffee,
# chelsea and rocket at 6000 x 4000, astronaut at 4900 x 4900, chelsea carrying the common sRGB
# profile (astronaut.png's), rocket carrying STAGE's Adobe RGB one, coffee at 4240 x 2832. WHO names
# the bench in its messages.
make_bench_photos() {
    local who=$1 maker=$2 data=$3 stage=$4 out=$5
    # The profile astronaut.png carries (its iCCP chunk), and the stage's wide-gamut one.
    python3 - "$data/astronaut.png" "$out/common-srgb.icc" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
i = 8
while i + 8 <= len(data):
    n, kind = struct.unpack(">I4s", data[i:i + 8])
    if kind == b"iCCP":
        chunk = data[i + 8:i + 8 + n]
        open(sys.argv[2], "wb").write(zlib.decompress(chunk[chunk.index(b"\0") + 2:]))
        break
    i += 12 + n
PY
    local wide=$stage/lib/lumivant/supportfiles/Profiles/Adobe.icm
    [ -s "$out/common-srgb.icc" ] && [ -s "$wide" ] ||
        { echo "$who: no sRGB profile in astronaut.png or no $wide" >&2; exit 1; }
    local spec name w h kind file profile
    for spec in coffee.png:6000:4000: chelsea.png:6000:4000: rocket.jpg:6000:4000: astronaut.png:4900:4900: \
        chelsea.png:6000:4000:srgb rocket.jpg:6000:4000:wide coffee.png:4240:2832:12mp; do
        IFS=: read -r name w h kind <<< "$spec"
        file=$out/${name%.*}${kind:+-$kind}.jpg
        profile=()
        case $kind in
        srgb) profile=(--profile "$out/common-srgb.icc") ;;
        wide) profile=(--profile "$wide") ;;
        esac
        "$maker" --sample "$data/$name" --noise 8 "${profile[@]}" "$file" "$w" "$h" ||
            { echo "$who: make-bench-photo failed on $name" >&2; exit 1; }
        photos+=("$file")
    done
}
