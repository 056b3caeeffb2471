#!/usr/bin/env python3
"""Writes the shipped lens files from tools/lens_profiles/lens_profiles.csv:
lens-cameras-db.xml (cameras), lens-db.xml (lenses) and the nine lens id tables
profile_<maker>lenstable.txt. The coefficients and lens ids are illustrative, written by us,
not measured and not any maker's numbering.

Usage: python3 tools/gen_lens_profiles.py [output folder]
(default: rawlib/src/lens/data)
"""
import csv
import os
import sys
from xml.sax.saxutils import escape, quoteattr

MAKERS = ["Canon", "Nikon", "Pentax", "Minolta", "Olympus", "Panasonic", "Sony", "Samsung", "Fujifilm"]
HERE = os.path.dirname(os.path.abspath(__file__))


def num(text):
    return "%.6g" % float(text)


def entries(field):
    return [part.split(":") for part in field.split("|")] if field else []


def camera_xml(row):
    lines = ['  <Camera skip="false">',
             "    <Maker>%s</Maker>" % escape(row["maker"]),
             "    <Model>%s</Model>" % escape(row["name"]),
             "    <CropMultiplier>%s</CropMultiplier>" % num(row["crop"])]
    lines += ["    <Mount>%s</Mount>" % escape(m) for m in row["mounts"].split(";")]
    lines.append("  </Camera>")
    return lines


def lens_xml(row):
    lines = ['  <Lens skip="false" raw="true">', "    <Model>%s</Model>" % escape(row["name"])]
    lines += ["    <Mount>%s</Mount>" % escape(m) for m in row["mounts"].split(";")]
    lines += ["    <FocalLength min=%s max=%s/>" % (quoteattr(num(row["focal_min"])), quoteattr(num(row["focal_max"]))),
              "    <Aperture>%s</Aperture>" % num(row["aperture"]),
              "    <CropMultiplier>%s</CropMultiplier>" % num(row["crop"]),
              '    <Converter detected="false" factor="1"/>',
              "    <CorrectionCoefficients>"]
    for f, a, b, c in entries(row["distortion"]):
        lines.append('      <RadialDistortion focal="%s" a="%s" b="%s" c="%s"/>' % (num(f), num(a), num(b), num(c)))
    for f, radius, strength in entries(row["vignetting"]):
        lines.append('      <Vignetting focal="%s" radius="%d" strength="%s"/>' % (num(f), int(radius), num(strength)))
    for f, rc, by in entries(row["chromatic_aberration"]):
        lines.append('      <ChromaticAberration focal="%s" b_y="%s" r_c="%s"/>' % (num(f), num(by), num(rc)))
    lines += ["    </CorrectionCoefficients>", "  </Lens>"]
    return lines


def document(body):
    return "\n".join(['<?xml version="1.0" encoding="UTF-8"?>', "<LenseDb>"] + body + ["</LenseDb>", ""])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "rawlib", "src", "lens", "data")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(HERE, "lens_profiles", "lens_profiles.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    cameras, lenses = [], []
    tables = {maker: [] for maker in MAKERS}
    for row in rows:
        kind = row["record"]
        if kind == "camera":
            cameras += camera_xml(row)
        elif kind == "lens":
            lenses += lens_xml(row)
        elif kind != "lensid":
            raise SystemExit("unknown record kind: " + kind)
        if kind in ("lens", "lensid") and row["lens_ids"]:
            if row["maker"] not in tables:
                raise SystemExit("lens id of a maker without a table: " + row["maker"])
            for lens_id in row["lens_ids"].split(";"):
                tables[row["maker"]].append((lens_id, row["name"]))
    with open(os.path.join(out, "lens-cameras-db.xml"), "w", encoding="utf-8") as f:
        f.write(document(cameras))
    with open(os.path.join(out, "lens-db.xml"), "w", encoding="utf-8") as f:
        f.write(document(lenses))
    for maker, ids in tables.items():
        seen = set()
        with open(os.path.join(out, "profile_%slenstable.txt" % maker.lower()), "w", encoding="utf-8") as f:
            for lens_id, name in ids:
                if lens_id in seen:
                    raise SystemExit("duplicate %s lens id %s" % (maker, lens_id))
                seen.add(lens_id)
                f.write("%s|%s\n" % (lens_id, name))


if __name__ == "__main__":
    main()
