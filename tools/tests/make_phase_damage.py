#!/usr/bin/env python3
"""Writes sound JPEG and TIFF photographs with a colour profile and EXIF data, and copies of them
damaged in each phase a reader judges before it decodes (profile chunks, the profile, EXIF and
directory structure, entries, segments, the file cut short), into a folder: NAME.jpg / NAME.tif,
sound ones named sound-*.
    make_phase_damage.py <rocket.jpg> <folder>"""
import os
import struct
import sys
import zlib


def ifd(entries, at, little=True, next_at=0):
    """A directory at offset `at`: entries are (tag, type, count, bytes); returns its bytes and
    its data area (placed right after it)."""
    e = '<' if little else '>'
    body = struct.pack(e + 'H', len(entries))
    data = b''
    data_at = at + 2 + 12 * len(entries) + 4
    for tag, typ, count, value in entries:
        if len(value) <= 4:
            body += struct.pack(e + 'HHI', tag, typ, count) + value.ljust(4, b'\0')
        else:
            body += struct.pack(e + 'HHII', tag, typ, count, data_at + len(data))
            data += value + (b'\0' if len(value) % 2 else b'')
    body += struct.pack(e + 'I', next_at)
    return body + data


def u16(x):
    return struct.pack('<H', x)


def u32(x):
    return struct.pack('<I', x)


def exif_stream(orientation=1, exif_pointer=None, exposure_type=5, loop=False):
    """A TIFF stream of EXIF data: IFD0 (Orientation, EXIF pointer) then the EXIF directory."""
    ifd0_at = 8
    ifd0_size = 2 + 12 * 2 + 4
    exif_at = ifd0_at + ifd0_size
    ptr = exif_at if exif_pointer is None else exif_pointer
    head = b'II*\0' + u32(ifd0_at)
    ifd0 = ifd([(0x0112, 3, 1, u16(orientation)), (0x8769, 4, 1, u32(ptr))], ifd0_at,
               next_at=ifd0_at if loop else 0)
    exif = ifd([(0x829A, exposure_type, 1, u32(1) + u32(100)), (0x9000, 7, 4, b'0230')], exif_at)
    return head + ifd0 + exif


def jpeg_with(src, exif=None, icc_chunks=None):
    """`src` (a JPEG) with its APP segments replaced by an EXIF segment and ICC chunks."""
    at = 2
    segs = []
    while src[at] == 0xFF and src[at + 1] != 0xDA:
        n = src[at + 2] << 8 | src[at + 3]
        segs.append(src[at:at + 2 + n])
        at += 2 + n
    rest = src[at:]
    keep = [s for s in segs if not (0xE0 <= s[1] <= 0xEF)]
    app = []
    if exif is not None:
        body = b'Exif\0\0' + exif
        app.append(b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body)
    for seq, count, data in icc_chunks or []:
        body = b'ICC_PROFILE\0' + bytes([seq, count]) + data
        app.append(b'\xff\xe2' + struct.pack('>H', len(body) + 2) + body)
    return src[:2] + b''.join(app) + b''.join(keep) + rest


def profile_of(src):
    at = 2
    chunks = {}
    while src[at] == 0xFF and src[at + 1] != 0xDA:
        n = src[at + 2] << 8 | src[at + 3]
        body = src[at + 4:at + 2 + n]
        if src[at + 1] == 0xE2 and body.startswith(b'ICC_PROFILE\0'):
            chunks[body[12]] = body[14:]
        at += 2 + n
    return b''.join(chunks[k] for k in sorted(chunks))


def tiff_with(rgb, w, h, icc, exif_entries=None, rename=None, next_loop=False, exif_ptr=None, cut=None):
    """An uncompressed RGB TIFF with a profile and an EXIF directory."""
    entries = [(256, 3, 1, u16(w)), (257, 3, 1, u16(h)), (258, 3, 3, u16(8) * 3), (259, 3, 1, u16(1)),
               (262, 3, 1, u16(2)), (273, 4, 1, u32(0)), (274, 3, 1, u16(1)), (277, 3, 1, u16(3)),
               (278, 3, 1, u16(h)), (279, 4, 1, u32(len(rgb))), (284, 3, 1, u16(1)),
               (0x8769, 4, 1, u32(0)), (0x8773, 7, len(icc), icc)]
    if rename is not None:
        entries = [(0xFFFF, 0xFFFF, c, v) if t == rename else (t, ty, c, v) for t, ty, c, v in entries]
    for _ in range(2):  # the places are known the second time
        first = ifd(entries, 8)
        exif_at = 8 + len(first)
        exif = ifd(exif_entries or [(0x829A, 5, 1, u32(1) + u32(100)), (0x9000, 7, 4, b'0230')], exif_at,
                   next_at=8 if next_loop == 'exif' else 0)
        strip_at = exif_at + len(exif)
        fixed = []
        for t, ty, c, v in entries:
            if t == 273:
                v = u32(strip_at)
            if t == 0x8769:
                v = u32(exif_ptr if exif_ptr is not None else exif_at)
            fixed.append((t, ty, c, v))
        entries = fixed
    first = ifd(entries, 8, next_at=8 if next_loop == 'ifd' else 0)
    data = b'II*\0' + u32(8) + first + exif + rgb
    return data[:cut] if cut else data


def main():
    src = open(sys.argv[1], 'rb').read()
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    icc = profile_of(src)
    assert len(icc) > 132, 'the photograph holds no profile'
    half = len(icc) // 2
    files = {}
    whole = [(1, 1, icc)]
    files['sound-exif-profile.jpg'] = jpeg_with(src, exif_stream(6), whole)
    files['icc-miscounted.jpg'] = jpeg_with(src, exif_stream(), [(1, 2, icc)])
    files['icc-chunk-missing.jpg'] = jpeg_with(src, exif_stream(), [(1, 2, icc[:half])])
    files['icc-misnumbered.jpg'] = jpeg_with(src, exif_stream(), [(1, 2, icc[:half]), (1, 2, icc[half:])])
    claims4 = struct.pack('>I', len(icc) * 4) + icc[4:]
    files['profile-claims-4x.jpg'] = jpeg_with(src, exif_stream(), [(1, 1, claims4)])
    no_tags = icc[:128] + b'\0\0\0\0' + icc[132:]
    files['profile-no-tags.jpg'] = jpeg_with(src, exif_stream(), [(1, 1, no_tags)])
    files['exif-loop.jpg'] = jpeg_with(src, exif_stream(loop=True), whole)
    files['exif-pointer-to-ifd0.jpg'] = jpeg_with(src, exif_stream(exif_pointer=8), whole)
    files['exif-subdir-past-end.jpg'] = jpeg_with(src, exif_stream(exif_pointer=60000), whole)
    files['exif-exposure-no-type.jpg'] = jpeg_with(src, exif_stream(exposure_type=0xFFFF), whole)
    files['exif-cut.jpg'] = jpeg_with(src, exif_stream(6)[:30], whole)
    sound = files['sound-exif-profile.jpg']
    files['cut-in-half.jpg'] = sound[:len(sound) // 2]
    files['cut-in-headers.jpg'] = sound[:200]
    # The rows of a small RGB picture for the TIFFs.
    w, h = 64, 48
    rgb = bytes((x * 4 + y * 3 + c * 50) & 255 for y in range(h) for x in range(w) for c in range(3))
    files['sound-exif-profile.tif'] = tiff_with(rgb, w, h, icc)
    files['profile-claims-4x.tif'] = tiff_with(rgb, w, h, claims4)
    files['profile-no-tags.tif'] = tiff_with(rgb, w, h, no_tags)
    files['ifd-loop.tif'] = tiff_with(rgb, w, h, icc, next_loop='ifd')
    files['exif-loop.tif'] = tiff_with(rgb, w, h, icc, next_loop='exif')
    files['exif-pointer-to-ifd0.tif'] = tiff_with(rgb, w, h, icc, exif_ptr=8)
    files['exif-subdir-past-end.tif'] = tiff_with(rgb, w, h, icc, exif_ptr=10 ** 6)
    files['exif-exposure-no-type.tif'] = tiff_with(rgb, w, h, icc, [(0x829A, 0xFFFF, 1, u32(1) + u32(100))])
    files['icc-renamed.tif'] = tiff_with(rgb, w, h, icc, rename=0x8773)
    files['orientation-renamed.tif'] = tiff_with(rgb, w, h, icc, rename=274)
    files['compression-renamed.tif'] = tiff_with(rgb, w, h, icc, rename=259)
    t = files['sound-exif-profile.tif']
    files['cut-in-strip.tif'] = t[:len(t) - 100]
    files['cut-in-profile.tif'] = t[:t.find(b'acsp') + 50]
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
