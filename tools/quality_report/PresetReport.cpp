// quality_report --presets SHEETS [--preset NAME] [--jobs N]: every built-in preset on every
// photograph of the look set, through the platform object; the figures before and after, with
// ImageMagick's -auto-level -auto-gamma beside them where ImageMagick is installed, and one
// contact sheet per preset (original | preset | ImageMagick).
#include "PresetReport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "EngineLibrary.h"
#include "ImageIO.h"
#include "LookSet.h"
#include "Preset.h"

namespace io = lmv::imageio;

namespace {

// Longest side in pixels for the originals and for every result read back, so the figures before
// and after are taken at one scale.
const int kLongSide = 800;
// A row of the sheet holds nine cells, three photographs of three cells each: 3 x 3 x 200 pixels
// plus two gaps of 8 make it 1816 pixels wide.
const int kCellW = 200, kCellH = 150, kTriplets = 3;

// One picture with its figures. f and image mean something only while ok is true; a result that
// could not be read stays at these defaults.
struct Run {
    bool ok = false;
    lookset::Figures f;
    Rgb8 image;
};

// ImageMagick's automatic levels and gamma, the open reference beside the presets.
bool imageMagick(const QString& convert, const std::string& in, const std::string& out)
{
    // findExecutable gives an empty path when the program is not installed. The false returned
    // here ends up as a dash in the tables and a grey cell on the sheet.
    if (convert.isEmpty())
        return false;
    // The arguments go to the program as a list and not through a shell, so spaces in a path need
    // no quoting.
    QProcess p;
    p.start(convert, {QString::fromStdString(in), QStringLiteral("-auto-level"), QStringLiteral("-auto-gamma"),
                      QString::fromStdString(out)});
    // Allows two minutes a picture. The exit code is looked at only after a normal exit, because a
    // crashed process has no meaningful one.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes a file name part of a preset's name: ASCII letters and digits stay, spaces become one
// underscore, the rest is dropped. "Black & White" gives "Black_White", as the second space finds
// an underscore already at the end. The result can be empty, so the caller puts the preset's file
// in front of it.
std::string fileName(const QString& preset)
{
    std::string s;
    for (const QChar c : preset)
        if (c.isLetterOrNumber() && c.unicode() < 128)
            s += char(c.unicode());
        else if (c == QLatin1Char(' ') && !s.empty() && s.back() != '_')
            s += '_';
    return s;
}

// A cell: the image fitted into kCellW x kCellH on mid grey.
void paste(Rgb8& sheet, int x0, int y0, const Rgb8* img)
{
    // The whole cell is painted first, which gives the margins around a fitted image and leaves a
    // plain grey cell where there is none.
    for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < kCellW; ++x)
            std::fill(sheet.at(x0 + x, y0 + y), sheet.at(x0 + x, y0 + y) + 3, uint8_t(96));
    // A null pointer stands for a result that is missing. An image of zero width has to stop here
    // too, as the scale below divides by it.
    if (!img || !img->width)
        return;
    // The smaller ratio keeps the proportions, and the 4 pixels taken off leave a margin of at
    // least 2 on each side. An 800 x 600 photograph gets s = 146 / 600 = 0.243, so it is 194
    // pixels wide and starts 3 pixels into the cell.
    const double s = std::min(double(kCellW - 4) / img->width, double(kCellH - 4) / img->height);
    // At least one pixel each way, so a very long and narrow image does not vanish.
    const int w = std::max(1, int(img->width * s)), h = std::max(1, int(img->height * s));
    const int ox = x0 + (kCellW - w) / 2, oy = y0 + (kCellH - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Box average over the source pixels the cell pixel covers.
            const int sx0 = int(x / s), sx1 = std::max(sx0 + 1, std::min(img->width, int((x + 1) / s)));
            const int sy0 = int(y / s), sy1 = std::max(sy0 + 1, std::min(img->height, int((y + 1) / s)));
            // The lower bound of one source pixel in sx1 and sy1 keeps n above zero for the
            // division below, also when a small image is enlarged and s is above 1.
            int sum[3] = {}, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx, ++n)
                    for (int k = 0; k < 3; ++k)
                        sum[k] += img->at(sx, sy)[k];
            for (int k = 0; k < 3; ++k)
                sheet.at(ox + x, oy + y)[k] = uint8_t(sum[k] / n);
        }
}

// Lays the cells out in threes, one triplet for each photograph, and writes them as one JPEG. The
// number of cells must be a multiple of 3, with null in place of a missing picture so that the
// later ones keep their columns. On failure the reason is in error.
bool writeSheet(const std::string& path, const std::vector<const Rgb8*>& cells, std::string& error)
{
    // Rounds up to whole rows: 30 cells are 10 triplets, and (10 + 2) / 3 gives 4 rows.
    const int rows = int((cells.size() / 3 + kTriplets - 1) / kTriplets);
    Rgb8 sheet = Rgb8::make(kCellW * 3 * kTriplets + 8 * (kTriplets - 1), kCellH * rows);
    // The white shows only in the gaps between triplets and in the unused end of the last row,
    // since paste covers its whole cell.
    std::fill(sheet.px.begin(), sheet.px.end(), uint8_t(255));
    for (size_t i = 0; i < cells.size(); ++i) {
        const int triplet = int(i / 3), column = int(i % 3);
        // Cell 13 is column 1 of triplet 4, which is the second triplet of the second row: x = 608
        // + 200 = 808, y = 150.
        const int x = (triplet % kTriplets) * (kCellW * 3 + 8) + column * kCellW, y = (triplet / kTriplets) * kCellH;
        paste(sheet, x, y, cells[i]);
    }
    io::Image img;
    // The loop below writes every row, so the initial contents of the image do not matter.
    if (!img.allocate(sheet.width, sheet.height, 3, 8, io::Image::Fill::None)) {
        error = "no memory for the contact sheet";
        return false;
    }
    // Copied row by row through row(y), so nothing here assumes that the image packs its rows as
    // Rgb8 does.
    for (int y = 0; y < sheet.height; ++y)
        std::copy(sheet.at(0, y), sheet.at(0, y) + size_t(sheet.width) * 3, img.row(y));
    io::WriteOptions o;
    o.jpegQuality = 85;
    return io::writeImage(path, img, io::FileType::Jpeg, o, error);
}

// Reads a result back and measures it. The reason for a failure is dropped on purpose of the
// return value alone: callers only need to know that the picture is missing.
bool loaded(const std::string& path, Run& run)
{
    std::string error;
    run.ok = lookset::load(path, kLongSide, run.image, error);
    if (run.ok)
        run.f = lookset::measure(run.image);
    return run.ok;
}

}  // namespace

// Works in three stages joined by files in a temporary folder: the parent saves the scaled
// originals, forked workers correct them, and the parent reads the results back for tables and
// sheets. jobs must be at least 1, as it is the step of the workers' loops. Returns 2 for an
// unknown preset name and 1 for a failure.
int presetReport(const std::string& sheets, const std::string& only, int jobs)
{
    std::string error;
    if (!QDir().mkpath(QString::fromStdString(sheets))) {
        fprintf(stderr, "quality_report: cannot make the folder %s\n", sheets.c_str());
        return 1;
    }
    const lookset::BuiltInPresets builtIn;
    // Holds addresses and not copies, so the entries must stay in place until the last sheet is
    // written, in the workers as well as in the parent.
    std::vector<const lookset::BuiltIn*> presets;
    for (const lookset::BuiltIn& b : builtIn.all())
        if (only.empty() || b.name() == QString::fromStdString(only))
            presets.push_back(&b);
    if (presets.empty()) {
        fprintf(stderr, "quality_report: --preset '%s' names none of the built-in presets\n", only.c_str());
        return 2;
    }
    const std::vector<lookset::Photo>& photos = lookset::photos();
    // Removed on every way out of the parent; the workers leave by _exit and keep it.
    const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lmv-looks-XXXXXX"));
    if (!dir.isValid()) {
        fprintf(stderr, "quality_report: cannot make a temporary folder\n");
        return 1;
    }
    const std::string work = dir.path().toStdString();
    // File names follow from the preset and photograph numbers alone, so the parent finds what a
    // worker wrote without any message between them.
    auto input = [&](size_t i) { return work + "/in-" + std::to_string(i) + ".png"; };
    auto output = [&](size_t p, size_t i) { return work + "/out-" + std::to_string(p) + "-" + std::to_string(i) + ".png"; };
    auto magick = [&](size_t i) { return work + "/im-" + std::to_string(i) + ".png"; };

    std::vector<Run> before(photos.size()), reference(photos.size());
    // A photograph that cannot be read or saved ends the run, since every later figure is compared
    // with it. PNG is lossless, so the presets and ImageMagick start from the very pixels measured
    // here.
    for (size_t i = 0; i < photos.size(); ++i) {
        const std::string path = lookset::pathOf(photos[i]);
        if (!lookset::load(path, kLongSide, before[i].image, error) ||
            !lookset::savePng(input(i), before[i].image, error)) {
            fprintf(stderr, "quality_report: %s (scripts/install-deps.sh installs the look set)\n", error.c_str());
            return 1;
        }
        before[i].ok = true;
        before[i].f = lookset::measure(before[i].image);
    }
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    bool haveMagick = false;
    // The or-assignment does not short-circuit, so each photograph is tried even after one has
    // succeeded. haveMagick only words the heading; the rows look at their own reference entry.
    for (size_t i = 0; i < photos.size(); ++i)
        haveMagick |= imageMagick(convert, input(i), magick(i)) && loaded(magick(i), reference[i]);

    const std::string libDir = executableDir() + "/../lib/lumivant";
    const size_t tasks = presets.size() * photos.size();
    std::vector<pid_t> children;
    for (int k = 0; k < jobs; ++k) {
        const pid_t pid = fork();
        if (pid < 0) {
            perror("quality_report: fork");
            return 1;
        }
        if (pid == 0) {
            // Tasks are dealt out by stride: of 4 workers, worker 1 takes tasks 1, 5, 9 and so on,
            // so no two write the same file.
            for (size_t t = size_t(k); t < tasks; t += size_t(jobs)) {
                // Tasks run through all photographs of one preset before the next: with 10
                // photographs, task 23 is preset 2, photograph 3.
                const size_t p = t / photos.size(), i = t % photos.size();
                if (!lookset::correct(libDir, input(i), output(p, i), *presets[p]->preset, error)) {
                    fprintf(stderr, "quality_report: %s, %s: %s\n", qPrintable(presets[p]->name()), photos[i].name,
                            error.c_str());
                    // The worker's remaining tasks stay undone and show up in the tables as not
                    // corrected.
                    _exit(1);
                }
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    bool failed = false;
    // All workers must have ended before their files are read. A failed one does not stop the
    // report: what exists is still printed, and only the exit status tells.
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }

    printf("The built-in presets on the look set (%zu photographs at most %d pixels long), through the platform "
           "object%s.\nmean L: mean luma; dark: pixels of luma below 20, %%; clip: pixels with a channel at 253 or "
           "above, %%; colour: colourfulness (Hasler and Suesstrunk); RMS: standard deviation of luma.\n"
           "Each figure: before, after the preset%s.\n",
           photos.size(), kLongSide, haveMagick ? ", and ImageMagick's -auto-level -auto-gamma" : "",
           haveMagick ? ", after ImageMagick" : " (ImageMagick is not installed)");
    // Each of the three forms is 17 characters wide, to fit the column headings. Without a
    // corrected image the ImageMagick figure is left out as well.
    auto triple = [&](double in, double out, bool ok, double im, bool imOk) {
        char b[64];
        if (!ok)
            snprintf(b, sizeof b, "%5.1f     -     -", in);
        else if (imOk)
            snprintf(b, sizeof b, "%5.1f %5.1f %5.1f", in, out, im);
        else
            snprintf(b, sizeof b, "%5.1f %5.1f     -", in, out);
        return std::string(b);
    };
    for (size_t p = 0; p < presets.size(); ++p) {
        const QString name = presets[p]->name();
        printf("\n%s (%s, %s)\n%-14s %-13s | %-17s | %-17s | %-17s | %-17s | %-17s\n", qPrintable(name),
               qPrintable(presets[p]->file), qPrintable(presets[p]->group), "photograph", "kind", "mean L", "dark",
               "clip", "colour", "RMS");
        int blocked = 0, clipping = 0, darker = 0, excused = 0, missing = 0, helped = 0, hard = 0;
        double colourIn = 0, colourOut = 0, dL = 0;
        int counted = 0;
        std::vector<const Rgb8*> cells;
        // cells keeps pointers into this vector, so it is sized once and has to live until
        // writeSheet has run.
        std::vector<Run> after(photos.size());
        for (size_t i = 0; i < photos.size(); ++i)
            loaded(output(p, i), after[i]);
        for (size_t i = 0; i < photos.size(); ++i) {
            const lookset::Figures &a = before[i].f, &b = after[i].f, &m = reference[i].f;
            const bool ok = after[i].ok, im = reference[i].ok;
            printf("%-14s %-13s | %s | %s | %s | %s | %s\n", photos[i].name, lookset::kindName(photos[i].kind),
                   triple(a.meanL, b.meanL, ok, m.meanL, im).c_str(), triple(a.shadows, b.shadows, ok, m.shadows, im).c_str(),
                   triple(a.clipped, b.clipped, ok, m.clipped, im).c_str(),
                   triple(a.colourfulness, b.colourfulness, ok, m.colourfulness, im).c_str(),
                   triple(a.contrast, b.contrast, ok, m.contrast, im).c_str());
            cells.push_back(&before[i].image);
            cells.push_back(ok ? &after[i].image : nullptr);
            cells.push_back(im ? &reference[i].image : nullptr);
            // Leaves before any total is touched, so the sums before and after cover the same
            // photographs.
            if (!ok) {
                ++missing;
                continue;
            }
            ++counted;
            // Shares are percentages and the limit is in points: shadows going from 2.0 to 5.5
            // count, from 2.0 to 5.0 they do not.
            blocked += b.shadows - a.shadows > 3;
            clipping += b.clipped - a.clipped > 3;
            if (a.meanL - b.meanL > 10)
                ++(photos[i].darkerBecause ? excused : darker);
            colourIn += a.colourfulness;
            colourOut += b.colourfulness;
            dL += b.meanL - a.meanL;
            if (photos[i].kind == lookset::Kind::Flat || photos[i].kind == lookset::Kind::UnderExposed) {
                ++hard;
                // Any gain counts, however small, and one of the two is enough.
                helped += b.contrast > a.contrast || b.meanL > a.meanL;
            }
        }
        printf("%s: of %d photographs, %d lose more than 3 points to shadows below 20, %d more than 3 to clipped "
               "whites, %d darken by more than 10 levels (%d more remove a haze or cast); mean L %+.1f; "
               "colourfulness %.0f %% of the original's; %d of %d flat or under-exposed ones gain contrast or "
               "light%s\n",
               qPrintable(name), counted, blocked, clipping, darker, excused, counted ? dL / counted : 0.0,
               colourIn > 0 ? 100.0 * colourOut / colourIn : 100.0, helped, hard,
               missing ? (", " + std::to_string(missing) + " not corrected").c_str() : "");
        const std::string sheet = sheets + "/" + presets[p]->file.toStdString() + "-" + fileName(name) + ".jpg";
        // A sheet that cannot be written is noted for the exit status, and the next preset still
        // gets its table and sheet.
        if (!writeSheet(sheet, cells, error)) {
            fprintf(stderr, "quality_report: %s: %s\n", sheet.c_str(), error.c_str());
            failed = true;
        }
    }
    printf("\nContact sheets (three photographs a row, each as original | preset | ImageMagick, in the order of the "
           "tables) in %s\n",
           sheets.c_str());
    if (failed)
        fprintf(stderr, "quality_report: a correction or a sheet failed\n");
    return failed ? 1 : 0;
}
