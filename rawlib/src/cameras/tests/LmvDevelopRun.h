#pragma once
// The develop-back tests' common ground: a raw file developed by the staged lmv-develop (the
// including test defines LMV_DEVELOP) into its 16-bit TIFF, and the hue of an RGB triple.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct Developed
{
    int exitCode = -1;
    QString errors;
    QString output; // its standard output
    int width = 0, height = 0;
    std::vector<uint16_t> rgb;
    QByteArray icc;
};

// lmv-develop RAW RAW.tif with its per-user folders in `home`; the TIFF's samples and profile.
inline Developed developWithLmvDevelop(const QString& raw, const QString& home)
{
    Developed d;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(v), home);
    p.setProcessEnvironment(env);
    const QString out = raw + QStringLiteral(".tif");
    p.start(QStringLiteral(LMV_DEVELOP), {raw, out});
    if (!p.waitForFinished(-1)) {
        p.kill();
        p.waitForFinished();
        return d;
    }
    d.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    d.errors = QString::fromLocal8Bit(p.readAllStandardError());
    d.output = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (d.exitCode != 0)
        return d;
    TIFF* t = TIFFOpen(QFile::encodeName(out).constData(), "r");
    if (!t)
        return d;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, spp = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    uint32_t iccSize = 0;
    void* icc = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccSize, &icc) && icc)
        d.icc = QByteArray(static_cast<const char*>(icc), int(iccSize));
    if (bits == 16 && spp == 3) {
        d.width = int(w);
        d.height = int(h);
        d.rgb.resize(size_t(w) * h * 3);
        for (uint32_t y = 0; y < h; ++y)
            TIFFReadScanline(t, d.rgb.data() + size_t(y) * w * 3, y, 0);
    }
    TIFFClose(t);
    return d;
}

// The hue (degrees) of an RGB triple, and its chroma (largest less smallest component).
inline double hueOf(const double rgb[3], double& chroma)
{
    const double mx = std::max({rgb[0], rgb[1], rgb[2]}), mn = std::min({rgb[0], rgb[1], rgb[2]});
    chroma = mx - mn;
    if (chroma <= 0)
        return 0;
    double h;
    if (mx == rgb[0])
        h = std::fmod((rgb[1] - rgb[2]) / chroma + 6.0, 6.0);
    else if (mx == rgb[1])
        h = (rgb[2] - rgb[0]) / chroma + 2.0;
    else
        h = (rgb[0] - rgb[1]) / chroma + 4.0;
    return h * 60.0;
}
