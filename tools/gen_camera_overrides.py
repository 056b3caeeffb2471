#!/usr/bin/env python3
"""Writes the camera data export's per-ISO override rows (rawlib/src/cameras/CameraOverrideRows.inc).

Every listed model gets a row. The texts known for a model are taken as they stand; the others
are formed by the rules the rows follow:
- a camera profile row of two entries at the base ISO T and T+1 names "<stem>_<T>.icc" for ISO T
  and below and "<stem>.icc" above; the stem is the maker's short name and the model's letters and
  digits in lower case;
- a four-entry Fuji row names its general profile, the ISO 3200 profile, the general one again
  and the ISO 6400 profile;
- an exposure bias row of two entries gives the base ISO's bias and the bias above it.
Rows that share a text are written once and referred to by name.

    gen_camera_overrides.py > rawlib/src/cameras/CameraOverrideRows.inc
    gen_camera_overrides.py --check rawlib/src/cameras/CameraOverrideRows.inc
"""
import re
import sys

# Shared rows are keyed by the maker ("Panasonic", "Canon", "Sony"); the family builders copy them.
MAKER_STEM = {"PefReader": "pentax", "Panasonic": "panasonic", "OrfReader": "olympus", "NefReader": "nikon",
              "FujiReader": "fuji", "CanonCR2": "canon", "Sony": "sony", "DngReader": "leica"}


def stem(group, model):
    m = model
    for prefix in ("NIKON ", "Canon EOS", "Canon ", "DSLR-", "SLT-", "DMC-", "FinePix "):
        if m.startswith(prefix):
            m = m[len(prefix):]
    m = m.replace("Mark IV", "4").replace("Mark III", "3").replace("Mark II", "2")
    return MAKER_STEM[group] + re.sub(r"[^a-z0-9]", "", m.lower())


def pair(t, low, high):
    return "%d,%s %d,%s" % (t, low, t + 1, high)


def profile_pair(group, model, t):
    s = stem(group, model)
    return pair(t, "%s_%d.icc" % (s, t), "%s.icc" % s)


def fuji_four(group, model):
    s = stem(group, model)
    return "100,%s.icc 3200,%s_3200.icc 3201,%s.icc 6400,%s_6400.icc" % (s, s, s, s)


# (group, model, text or a rule). A text of None takes the text of the model named in `same`.
PROFILES = [
    ("PefReader", "PENTAX K-r", "100,pentaxkrlow.icc 6400,pentaxkr6400.icc 6401,pentaxkrlow.icc 12800,pentaxkr12800.icc "
                                "12801,pentaxkrlow.icc 25600,pentaxkr25600.icc 25601,pentaxkrlow.icc"),
    ("Panasonic", "DMC-GX8", "100,panasonic_gx8_100.icc 151,panasonic_gx8_200.icc 301,panasonic_gx8_400.icc "
                             "601,panasonic_gx8_800.icc 1201,panasonic_gx8_1600.icc 2401,panasonic_gx8_3200.icc "
                             "4801,panasonic_gx8_6400.icc 9601,panasonic_gx8_12800.icc 19201,panasonic_gx8_25600.icc"),
    ("OrfReader", "E-620", ("pair", 100)),
    ("OrfReader", "E-600", ("same", "E-620")),
    ("OrfReader", "E-P2", "100,olympusep2_100.icc 101,olympusep2.icc"),
    ("OrfReader", "E-PL1", ("pair", 100)),
    ("OrfReader", "E-30", ("pair", 100)),
    ("NefReader", "NIKON D300", "100,nikond300_100.icc 101,nikond300.icc"),
    ("NefReader", "NIKON D300S", ("pair", 100)),
    ("NefReader", "NIKON D90", ("pair", 100)),
    ("NefReader", "NIKON D750", "50,nikond750_50.icc 51,nikond750_100.icc"),
    ("NefReader", "NIKON D3", ("pair", 100)),
    ("NefReader", "NIKON D3S", ("same", "NIKON D3")),
    ("NefReader", "NIKON D700", ("pair", 100)),
    ("NefReader", "NIKON D5000", ("pair", 100)),
    ("NefReader", "NIKON D5500", "100,nikond5500_100.icc 151,nikond5500_200.icc 301,nikond5500_400.icc "
                                 "601,nikond5500_800.icc 1201,nikond5500_1600.icc 2401,nikond5500_3200.icc "
                                 "4801,nikond5500_6400.icc 9601,nikond5500_12800.icc 19201,nikond5500_25600.icc"),
    ("NefReader", "NIKON D4S", ("pair", 50)),
    ("NefReader", "NIKON D3300", ("pair", 100)),
    ("NefReader", "NIKON D810", "32,nikond810_32.icc 33,nikond810.icc"),
    ("FujiReader", "FinePix X100", "100,fujix100.icc 3200,fujix100_3200.icc"),
    ("FujiReader", "X-A1", ("fuji",)),
    ("FujiReader", "X-A2", ("same", "X-A1")),
    ("FujiReader", "XQ2", ("same", "X-T1")),
    ("FujiReader", "X-T1", "100,fujixt1.icc 3200,fujixt1_3200.icc 3201,fujixt1.icc 6400,fujixt1_6400.icc"),
    ("FujiReader", "X100S", ("same", "X-T1")),
    ("FujiReader", "X-Pro1", ("same", "X-T1")),
    ("FujiReader", "X20", ("same", "X-T1")),
    ("FujiReader", "X30", ("same", "X-T1")),
    ("FujiReader", "X-M1", ("same", "X-T1")),
    ("FujiReader", "X100T", ("same", "X-T1")),
    ("FujiReader", "X-T10", ("same", "X-T1")),
    ("FujiReader", "X-E1", ("same", "X-T1")),
    ("FujiReader", "X-E2", ("same", "X-T1")),
    ("CanonCR2", "Canon EOS-1D Mark IV", "50,canon1d4_50.icc 51,canon1d4.icc"),
    ("CanonCR2", "Canon EOS-1Ds Mark III", ("pair", 50)),
    ("Sony", "DSLR-A560", ("pair", 100)),
    ("Sony", "DSLR-A700", ("pair", 100)),
    ("Sony", "DSLR-A850", ("pair", 100)),
    ("Sony", "DSLR-A900", ("pair", 100)),
    ("Sony", "NEX-6", ("same", "SLT-A77V")),
    ("Sony", "NEX-7", ("same", "SLT-A77V")),
    ("Sony", "SLT-A77V", "50,sonya77_50.icc 51,sonya77.icc"),
    ("Sony", "SLT-A77 / SLT-A77V", ("same", "SLT-A77V")),
    ("Sony", "SLT-A02", ("same", "SLT-A77V")),
    ("Sony", "SLT-A65V", ("same", "SLT-A77V")),
    ("DngReader", "M9 Digital Camera", "80,leicam9_80.icc 81,leicam9.icc"),
]

# Biases: ("pair", T, low, high) for two entries at T and T+1, ("two", T1, low, T2, high) otherwise.
BIASES = [
    ("PefReader", "PENTAX K-30", "100,-0.2 25600,1.4 25601,-0.2"),
    ("PefReader", "PENTAX K-01", "100,-0.3 25600,1.7"),
    ("Panasonic", "DMC-GH3", "100,-0.3 12800,0.7 12801,-0.3 25600,1.7 25601,-0.3"),
    ("Panasonic", "DMC-GH4", "100,0.3 12800,0.1 12801,0.3 25600,1.0 25601,0.3"),
    ("OrfReader", "E-30", ("pair", 100, "-0.3", "-0.45")),
    ("OrfReader", "E-3", ("same", "E-P2")),
    ("OrfReader", "C7070WZ", "80,-0.5 100,-0.3 101,-0.5"),
    ("OrfReader", "E-410", ("same", "E-P2")),
    ("OrfReader", "E-PL1", ("same", "E-P2")),
    ("OrfReader", "E-600", ("same", "E-P2")),
    ("OrfReader", "E-620", ("same", "E-P2")),
    ("OrfReader", "E-PL1s", ("same", "E-P2")),
    ("OrfReader", "E-PL7", ("same", "E-P2")),
    ("OrfReader", "E-510", ("same", "E-P2")),
    ("OrfReader", "E-420", ("same", "E-P2")),
    ("OrfReader", "E-450", ("same", "E-P2")),
    ("OrfReader", "E-P2", "100,-0.3 101,-0.5"),
    ("OrfReader", "E-M5MarkII", ("pair", 100, "-0.35", "-0.2")),
    ("OrfReader", "E-M10", ("pair", 100, "-0.4", "-0.25")),
    ("OrfReader", "E-P5", ("pair", 100, "-0.3", "-0.15")),
    ("OrfReader", "E-M1", ("same", "E-P5")),
    ("NefReader", "NIKON D3S", ("pair", 100, "-0.5", "-0.3")),
    ("NefReader", "NIKON D700", "100,-0.3 101,-0.48"),
    ("NefReader", "NIKON D3", ("pair", 100, "-0.4", "-0.45")),
    ("NefReader", "NIKON D800", ("pair", 50, "-0.65", "-0.2")),
    ("NefReader", "NIKON D800E", ("same", "NIKON D800")),
    ("NefReader", "NIKON D810", "32,-1.0 33,0.5"),
    ("NefReader", "NIKON D4", ("pair", 50, "-0.6", "-0.1")),
    ("NefReader", "NIKON D4S", ("pair", 50, "-0.55", "0.0")),
    ("NefReader", "NIKON D3X", ("pair", 50, "-0.7", "-0.35")),
    ("NefReader", "NIKON D90", ("pair", 100, "-0.35", "-0.3")),
    ("NefReader", "NIKON D300", ("pair", 100, "-0.35", "-0.4")),
    ("NefReader", "NIKON D5000", ("pair", 100, "-0.3", "-0.35")),
    ("NefReader", "COOLPIX A", ("pair", 100, "-0.2", "-0.1")),
    ("NefReader", "NIKON D5200", ("pair", 100, "-0.25", "-0.15")),
    ("NefReader", "NIKON D600", ("pair", 50, "-0.6", "-0.25")),
    ("NefReader", "NIKON D610", ("same", "NIKON D600")),
    ("NefReader", "NIKON Df", "50,-0.5 51,0.5"),
    ("FujiReader", "FinePix X100", "100,-0.35 6400,0.65"),
    ("Canon", "Canon EOS-1D", ("pair", 100, "-0.45", "-0.3")),
    ("Canon", "Canon EOS-1D Mark II", ("pair", 50, "-0.7", "-0.4")),
    ("Canon", "Canon EOS-1D Mark III", ("pair", 50, "-0.65", "-0.35")),
    ("Canon", "Canon EOS-1D Mark IV", ("pair", 50, "-0.6", "-0.2")),
    ("Canon", "Canon EOS-1DS", ("pair", 100, "-0.5", "-0.35")),
    ("Canon", "Canon EOS-1Ds Mark II", ("pair", 50, "-0.75", "-0.45")),
    ("Canon", "Canon EOS-1Ds Mark III", ("pair", 50, "-0.7", "-0.3")),
    ("Canon", "Canon EOS 5DS", ("pair", 50, "-0.6", "-0.15")),
    ("Canon", "Canon EOS 5DS R", ("same", "Canon EOS 5DS")),
    ("Canon", "Canon EOS 7D Mark II", ("pair", 100, "-0.4", "-0.2")),
    ("Canon", "Canon EOS 5D Mark III", ("same", "Canon EOS 7D Mark II")),
    ("Canon", "Canon EOS 50D", ("pair", 100, "-0.45", "-0.15")),
    ("Canon", "Canon EOS 60D", "100,-0.4 101,-0.1"),
    ("Canon", "Canon EOS 500D", ("same", "Canon EOS 60D")),
    ("Canon", "Canon EOS Kiss X3", ("same", "Canon EOS 60D")),
    ("Canon", "Canon EOS REBEL T1i", ("same", "Canon EOS 60D")),
    ("Canon", "Canon EOS 550D", "100,-0.35 101,-0.05"),
    ("Canon", "Canon EOS REBEL T2i", ("same", "Canon EOS 550D")),
    ("Canon", "Canon EOS Kiss X4", ("same", "Canon EOS 550D")),
    ("Canon", "Canon EOS DIGITAL REBEL XS", "100,-0.5 101,-0.2"),
    ("Canon", "Canon EOS 1000D", ("same", "Canon EOS DIGITAL REBEL XS")),
    ("Canon", "Canon EOS Kiss Digital F", ("same", "Canon EOS DIGITAL REBEL XS")),
    ("Canon", "EOS Kiss Digital F", ("same", "Canon EOS DIGITAL REBEL XS")),
    ("Canon", "Canon EOS Kiss F", ("same", "Canon EOS DIGITAL REBEL XS")),
    ("Canon", "Canon EOS-1D X", "50,-0.5 51,0.5"),
    ("Canon", "Canon EOS 70D", ("same", "Canon EOS-1D X")),
    ("Canon", "Canon EOS 6D", ("same", "Canon EOS-1D X")),
    ("Canon", "Canon PowerShot S100", "80,-0.5 6401,0.24"),
    ("Canon", "Canon PowerShot S110", ("same", "Canon PowerShot S100")),
    ("Canon", "Canon PowerShot G15", ("same", "Canon PowerShot S100")),
    ("Sony", "DSC-RX10", "50,-0.54 81,-0.3"),
    ("Sony", "DSC-RX10M2", "50,-0.95 80,-0.3"),
    ("Sony", "DSC-RX1", ("two", 50, "-0.6", 100, "-0.3")),
    ("Sony", "DSC-RX1R", "50,-0.5 51,0.5"),
    ("Sony", "DSC-RX100", ("two", 50, "-0.65", 125, "-0.35")),
    ("Sony", "DSC-RX100M2", ("two", 50, "-0.7", 101, "-0.4")),
    ("Sony", "DSLR-A850", ("two", 100, "-0.3", 200, "-0.2")),
    ("Sony", "DSLR-A900", ("pair", 100, "-0.35", "-0.2")),
    ("Sony", "SLT-A99", ("two", 50, "-0.55", 100, "-0.25")),
    ("Sony", "SLT-A99V", ("same", "SLT-A99")),
    ("Sony", "ILCE-7", ("pair", 50, "-0.6", "-0.3")),
    ("Sony", "ILCE-7R", ("pair", 50, "-0.75", "-0.35")),
    ("Sony", "ILCE-7RM2", "50,-1.3 100,-0.35 200,-0.22"),
    ("DngReader", "M9 Digital Camera", ("pair", 80, "-0.3", "-0.5")),
    ("DngReader", "M Monochrom", "100,-0.2 160,-0.5 161,-0.2"),
]


def resolve(rows, is_profile):
    texts = {}
    for group, model, rule in rows:
        if isinstance(rule, str):
            texts[model] = rule
        elif rule[0] == "pair" and is_profile:
            texts[model] = profile_pair(group, model, rule[1])
        elif rule[0] == "fuji":
            texts[model] = fuji_four(group, model)
        elif rule[0] == "pair":
            texts[model] = pair(rule[1], rule[2], rule[3])
        elif rule[0] == "two":
            texts[model] = "%d,%s %d,%s" % (rule[1], rule[2], rule[3], rule[4])
    out = []
    for group, model, rule in rows:
        if not isinstance(rule, str) and rule[0] == "same":
            out.append((group, model, texts[rule[1]]))
        else:
            out.append((group, model, texts[model]))
    return out


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render():
    lines = ["// Written by tools/gen_camera_overrides.py: do not edit by hand.",
             "// Rows of the camera data export's override tables: group (a reader family, or the maker",
             "// whose rows several families share), model, per-ISO text; in the order of the lists.", ""]
    for name, rows, is_profile in (("kCameraProfileRows", PROFILES, True), ("kExposureBiasRows", BIASES, False)):
        lines.append("const OverrideRow %s[] = {" % name)
        for group, model, text in resolve(rows, is_profile):
            lines.append("    {%s, %s, %s}," % (cstr(group), cstr(model), cstr(text)))
        lines.append("};")
        lines.append("")
    return "\n".join(lines)


def main():
    text = render()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            if f.read() != text:
                print("%s differs from what the generator writes" % sys.argv[2], file=sys.stderr)
                return 1
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
