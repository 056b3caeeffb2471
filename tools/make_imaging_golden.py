#!/usr/bin/python3
"""Writes the reference images and small photograph crops of the engine tests into testdata/golden.

The source is a 64 x 48 crop of testdata/photos/chelsea.png. Lanczos resizing, Gaussian
blur, unsharp mask and the orientation transposes come from Pillow (Debian's python3-pil);
Mitchell-Netravali upscaling, which Pillow lacks, from the separable float reference below.
The sharpness tests use a grey crop of chelsea.png, the backdrop tests a crop of astronaut.png
that they paste onto flat backdrops. Run it from anywhere; the tests only read the files it writes.
"""
import os
import numpy as np
from PIL import Image, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "testdata", "golden")


def save(img, name):
    img.convert("RGB").save(os.path.join(OUT, name), format="PPM")


def mitchell(x):
    b = c = 1.0 / 3.0
    x = abs(x)
    if x < 1:
        return ((12 - 9 * b - 6 * c) * x**3 + (-18 + 12 * b + 6 * c) * x**2 + (6 - 2 * b)) / 6
    if x < 2:
        return ((-b - 6 * c) * x**3 + (6 * b + 30 * c) * x**2 + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6
    return 0.0


def weights(n_in, n_out):
    scale = n_in / n_out
    fs = max(scale, 1.0)
    support = 2.0 * fs
    m = np.zeros((n_out, n_in))
    for o in range(n_out):
        centre = (o + 0.5) * scale
        lo = max(int(centre - support + 0.5), 0)
        hi = min(int(centre + support + 0.5), n_in)
        w = np.array([mitchell((i - centre + 0.5) / fs) for i in range(lo, hi)])
        m[o, lo:hi] = w / w.sum()
    return m


def mitchell_resize(img, size):
    a = np.asarray(img, dtype=np.float64)
    w, h = size
    if w != a.shape[1]:
        a = np.einsum("ox,yxc->yoc", weights(a.shape[1], w), a)
        a = np.clip(np.floor(a + 0.5), 0, 255)
    if h != a.shape[0]:
        a = np.einsum("oy,yxc->oxc", weights(a.shape[0], h), a)
        a = np.clip(np.floor(a + 0.5), 0, 255)
    return Image.fromarray(a.astype(np.uint8), "RGB")


def main():
    os.makedirs(OUT, exist_ok=True)
    src = Image.open(os.path.join(ROOT, "testdata", "photos", "chelsea.png")).convert("RGB")
    src = src.crop((180, 90, 244, 138))
    save(src, "imaging_source.ppm")
    save(src.resize((32, 24), Image.LANCZOS), "imaging_lanczos_32x24.ppm")
    save(src.resize((40, 17), Image.LANCZOS), "imaging_lanczos_40x17.ppm")
    save(mitchell_resize(src, (100, 75)), "imaging_mitchell_100x75.ppm")
    save(mitchell_resize(src, (128, 48)), "imaging_mitchell_128x48.ppm")
    save(src.filter(ImageFilter.GaussianBlur(2)), "imaging_blur_2.ppm")
    save(src.filter(ImageFilter.GaussianBlur(0.8)), "imaging_blur_0.8.ppm")
    save(src.filter(ImageFilter.UnsharpMask(2, 150, 3)), "imaging_unsharp_2_150_3.ppm")
    save(src.filter(ImageFilter.UnsharpMask(1.5, 80, 0)), "imaging_unsharp_1.5_80_0.ppm")
    methods = {1: None, 2: Image.FLIP_LEFT_RIGHT, 3: Image.ROTATE_180, 4: Image.FLIP_TOP_BOTTOM,
               5: Image.TRANSPOSE, 6: Image.ROTATE_270, 7: Image.TRANSVERSE, 8: Image.ROTATE_90}
    for orientation, method in methods.items():
        save(src if method is None else src.transpose(method), f"imaging_orient_{orientation}.ppm")

    cat = Image.open(os.path.join(ROOT, "testdata", "photos", "chelsea.png")).convert("L")
    cat.crop((0, 0, 256, 192)).save(os.path.join(OUT, "photo_chelsea_256x192.pgm"), format="PPM")
    astronaut = Image.open(os.path.join(ROOT, "testdata", "photos", "astronaut.png")).convert("RGB")
    save(astronaut.crop((140, 20, 300, 200)), "photo_astronaut_160x180.ppm")


if __name__ == "__main__":
    main()
