// platform-bench: the suite's correction of a generated 24-megapixel JPEG (6,000 x 4,000, quality
// 92, a real photograph enlarged with Gaussian grain of deviation 8, so that the noise removal
// runs as on a noisy photograph) beside the floor (djpeg | cjpeg of the same file, or the image layer's decode and encode when
// those are not installed) and ImageMagick's -auto-level -auto-gamma when it is installed: the
// engine through lmv-correct, the platform through lmv-correct --platform (and its phases through
// the platform object in this program), a 1-megapixel photograph through the platform, and eight
// photographs in eight processes against one. Every run is a process of its own, timed from start
// to exit with its peak memory from the kernel; the commands take turns in each round and the
// table gives the medians. --before names another staged build whose lmv-correct runs in the same
// rounds, for a before/after table.
#include "BenchPhoto.h"

#include "ImageIO.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatform.h"
#include "LMVRecords.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kSmallWidth = 1224, kSmallHeight = 816;  // 1 megapixel
constexpr int kBatch = 8;
// 96,000,000 bytes, about 91.6 MiB; the memory column and the memory target are expressed as
// multiples of this.
const double kDecodedRgbaMiB = double(kWidth) * kHeight * 4 / (1024.0 * 1024.0);

// Empty until main has created the directory, which removeDir checks before it deletes anything.
std::string g_dir;  // the generated photographs and the outputs

// The steady clock has no meaningful zero point, so only differences between two calls are useful.
double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string photo24() { return g_dir + "/photo24.jpg"; }
std::string photo1() { return g_dir + "/photo1.jpg"; }

// The first executable called `name` on PATH, or empty.
std::string onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    // The comparison includes the end of the string, so that a trailing colon still yields its
    // empty last entry. An empty entry means the current directory, as in the shell.
    while (from <= dirs.size()) {
        // The minimum turns "no further colon" into the end of the string, which makes the last
        // entry work like the others.
        const size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = (to > from ? dirs.substr(from, to - from) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return {};
}

// ok starts as false, so an early return of an empty Outcome counts as a failed run.
struct Outcome {
    bool ok = false;
    double seconds = 0;
    double cpu = 0;  // user and system seconds of every process of the run
    long peakKiB = 0;
};

// Starts argv[0] with the given arguments (no shell), its output to /dev/null; stdin/stdout may
// be pipe ends. The child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, int in = -1, int out = -1)
{
    // A failed fork returns -1 and leaves through the same return as the parent; waitAll then
    // reports that run as failed.
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int null = open("/dev/null", O_RDWR);
    // A negative descriptor means that /dev/null is used instead. Standard error goes there in
    // every case.
    dup2(in >= 0 ? in : null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(null, 2);
    // The pointers refer to the strings in argv, which stay alive until execv replaces the
    // process. execv needs the null pointer as the end mark.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path to the program; onPath supplies one
    // for the tools.
    execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the atexit handlers; a normal exit would run
    // removeDir in the child and delete the photographs the parent still needs.
    _exit(127);
}

// Waits for all the pids; ok when every one exited 0. The peak is the largest of them.
Outcome waitAll(const std::vector<pid_t>& pids, double start)
{
    // The caller takes the start time before it spawns, so the seconds include process creation
    // and end when the last child has been collected. A failed child does not stop the loop, so
    // the remaining ones are still waited for.
    Outcome o;
    o.ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        rusage usage{};
        // A pid of -1 is caught before wait4, which would otherwise take it to mean any child.
        // wait4 is used because it reports the resources of the very process it collects.
        if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            o.ok = false;
        // Linux gives ru_maxrss in KiB. For several processes this keeps the largest single peak,
        // not the sum, whereas the CPU time below is added up.
        o.peakKiB = std::max(o.peakKiB, long(usage.ru_maxrss));
        o.cpu += double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec) +
                 double(usage.ru_stime.tv_usec) / 1e6;
    }
    o.seconds = now() - start;
    return o;
}

Outcome run(const std::vector<std::string>& argv)
{
    const double t = now();
    return waitAll({spawn(argv)}, t);
}

// djpeg | cjpeg -quality 92, two processes joined by a pipe.
Outcome runFloor(const std::string& djpeg, const std::string& cjpeg)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // The output file is opened before the clock starts, so only the two programs are timed.
    const int out = open((g_dir + "/floor.jpg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const double t = now();
    const pid_t a = spawn({djpeg, photo24()}, -1, fds[1]);
    // The parent's write end must be closed before the second child is forked. If a copy stayed
    // open in cjpeg or here, cjpeg would never see the end of its input and the wait would not
    // return.
    close(fds[1]);
    const pid_t b = spawn({cjpeg, "-quality", "92"}, fds[0], out);
    close(fds[0]);
    close(out);
    return waitAll({a, b}, t);
}

// Runs `work` in a child process, as the other commands run.
Outcome runInChild(const std::function<bool()>& work)
{
    const double t = now();
    // The result of the work becomes the exit status that waitAll checks. The child leaves through
    // _exit, so it does not run removeDir on the shared directory.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work() ? 0 : 1);
    return waitAll({pid}, t);
}

// The image layer's decode and encode, when djpeg and cjpeg are missing.
bool decodeEncode()
{
    namespace io = lmv::imageio;
    io::Image image;
    std::string error;
    io::WriteOptions options;
    // The same quality as the cjpeg command, so that either form of the floor encodes alike.
    options.jpegQuality = 92;
    return io::readImage(photo24(), image, error) &&
           io::writeImage(g_dir + "/floor.jpg", image, io::FileType::Jpeg, options, error);
}

// The platform object's phases of one correction, in a child; written to the pipe.
struct Phases {
    // Plain numbers only, because the struct travels through a pipe as raw bytes; a string or
    // vector member would arrive as pointers into another process.
    double load = 0, analyse = 0, preview = 0, save = 0;
    int ok = 0;
};

// Runs load, analysis, preview and save in that order and times each one separately. It must run
// in a child process, since it creates an application object and replaces the message handler. An
// early return leaves ok at 0, which marks the run as failed.
Phases correctOnce()
{
    Phases p;
    int argc = 1;
    char name[] = "platform-bench";
    char* argv[] = {name, nullptr};
    // With an application object on this thread the analysis runs on the platform's own queue,
    // as in the applications, and is timed apart from the load.
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // the platform's log
    ILMVPlatform* platform = LmvPlatformCreate("platform-bench", LMV_STAGE_LIB_DIR, g_dir.c_str(), "", false, false);
    if (!platform)
        return p;
    double t = now();
    float scaling = 0;
    if (platform->LoadImageFromPath(photo24().c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr) !=
        LMVSTATUS_OK) {
        // The platform object is released on each path that leaves after its creation.
        platform->Release();
        return p;
    }
    p.load = now() - t;
    // The clock is restarted for each phase, so setting up the arguments in between is not
    // counted.
    t = now();
    std::string fingerprint;
    platform->GetImageFingerprint(fingerprint);  // waits for the analysis
    p.analyse = now() - t;

    DefaultCorrectionStack correction;
    LMVDetector detector{};
    t = now();
    platform->ApplyCorrection(&correction.stack, &detector, false);
    p.preview = now() - t;

    LMVSaveSettings save{};
    // 0.92 here corresponds to the quality of 92 used for the other commands.
    save.fJpegQuality = 0.92f;
    const std::string output = g_dir + "/phases.jpg";
    t = now();
    const int saved =
        platform->ProcessImageFromPath(photo24().c_str(), output.c_str(), &correction.stack, false, &save,
                                       &correction.crop, true, "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr,
                                       nullptr);
    p.save = now() - t;
    p.ok = saved == LMVSTATUS_OK;
    platform->Release();
    return p;
}

// Runs correctOnce in a child and brings its figures back through a pipe, while the time and
// memory of the whole process come from waitAll.
Outcome runPhases(Phases& phases)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const double t = now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Phases p = correctOnce();
        // The struct is far smaller than a pipe's buffer, so the write completes even if the
        // parent is not reading yet.
        const bool written = write(fds[1], &p, sizeof p) == ssize_t(sizeof p);
        _exit(written && p.ok ? 0 : 1);
    }
    // The parent gives up its write end before reading. If the child dies without writing, read
    // then returns 0 instead of blocking for ever.
    close(fds[1]);
    // This read blocks until the child has finished its correction, so the wait that follows is
    // short.
    const bool got = read(fds[0], &phases, sizeof phases) == ssize_t(sizeof phases);
    close(fds[0]);
    Outcome o = waitAll({pid}, t);
    o.ok = o.ok && got;
    return o;
}

// One row of the table: a command and what each round measured.
struct Row {
    // The command is kept as a function that makes one run. The three result vectors grow
    // together, one value per successful round.
    Row(std::string n, std::function<Outcome()> f) : name(std::move(n)), once(std::move(f)) {}
    std::string name;
    std::function<Outcome()> once;
    std::vector<double> seconds;
    std::vector<double> cpu;
    std::vector<long> peaks;
    // Once set it stays set: the row is skipped in later rounds and printed as failed.
    bool failed = false;
};

// Takes a copy, so sorting leaves the caller's values in round order. An even count gives the mean
// of the middle two: 1, 2, 4 and 10 give 3. An empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Deletes the known file names one by one. rmdir removes only an empty directory, so an output
// added elsewhere must also be named here or the directory stays behind. Files that were never
// written are passed over.
void removeDir()
{
    if (g_dir.empty())
        return;
    for (const char* f : {"photo24.jpg", "photo1.jpg", "floor.jpg", "im.jpg", "engine.jpg", "platform.jpg",
                          "small.jpg", "phases.jpg", "before-engine.jpg", "before-platform.jpg", "before-small.jpg"})
        std::remove((g_dir + "/" + f).c_str());
    for (int i = 0; i < kBatch; ++i)
        for (const char* prefix : {"/batch", "/before-batch"})
            std::remove((g_dir + prefix + std::to_string(i) + ".jpg").c_str());
    rmdir(g_dir.c_str());
}

const char* const kUsage =
    "usage: platform-bench [--rounds N] [--sample PHOTO] [--noise SIGMA] [--before STAGE]\n"
    "Corrects a generated 24-megapixel JPEG (6000 x 4000, quality 92) with lmv-correct (engine, preset 7, four\n"
    "threads; and --platform), through the platform object (load, analysis, preview, save), a 1-megapixel\n"
    "photograph through the platform, and 8 photographs in 8 processes, beside djpeg | cjpeg of the same file\n"
    "(the floor) and ImageMagick's convert -auto-level -auto-gamma when installed. Each run is a process of its\n"
    "own with its peak memory; the commands take turns in each of N rounds (default 3) and the table gives the\n"
    "medians, with the CPU seconds of each run. --sample PHOTO is the photograph enlarged into the 24-megapixel\n"
    "one (default: the test data's coffee.png), --noise SIGMA the deviation of its Gaussian grain in 8-bit levels\n"
    "(default 8; 0: the fixed fine grain of the golden-hash photograph). --before STAGE adds the same lmv-correct\n"
    "runs of another staged build (its bin/lmv-correct). The load average is printed beside the table.\n";

}  // namespace

int main(int argc, char** argv)
{
    // Line by line, also into a file: the table must not wait in a buffer for the end of the program.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 3;
    std::string before;
    std::string sample = std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png";
    double noise = 8;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option that needs a value matches only when another argument follows. "--rounds" as
        // the last word therefore ends up as an unknown argument.
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            // atoi gives 0 for text that is not a number, which this range check rejects.
            if (rounds < 1 || rounds > 100) {
                std::fprintf(stderr, "platform-bench: --rounds must be 1 to 100\n");
                return 2;
            }
        } else if (a == "--sample" && i + 1 < argc) {
            sample = argv[++i];
        } else if (a == "--noise" && i + 1 < argc) {
            char* end = nullptr;
            noise = std::strtod(argv[++i], &end);
            // The range test is written as a negation so that a NaN, which fails every comparison,
            // is refused too. Characters left over after the number, as in "8x", are refused
            // through *end.
            if (!end || *end || !(noise >= 0 && noise <= 64)) {
                std::fprintf(stderr, "platform-bench: --noise must be 0 to 64\n");
                return 2;
            }
        } else if (a == "--before" && i + 1 < argc) {
            before = argv[++i];
            // Checked at once, before any time goes into generating the photographs.
            if (access((before + "/bin/lmv-correct").c_str(), X_OK) != 0) {
                std::fprintf(stderr, "platform-bench: no %s/bin/lmv-correct\n", before.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "platform-bench: unknown argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    // mkdtemp replaces the X characters in place, so this has to be a writable array rather than a
    // pointer to a literal.
    char tmpl[] = "/tmp/platform-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("platform-bench: mkdtemp");
        return 1;
    }
    g_dir = tmpl;
    // Registered as soon as the directory exists, so that the error return below also cleans up.
    std::atexit(removeDir);
    std::string error;
    // Both inputs are made before any command is timed; the second is 1224 x 816, or 998,784
    // pixels.
    if (!benchphoto::makeJpeg(sample, photo24(), kWidth, kHeight, 92, error, noise) ||
        !benchphoto::makeJpeg(sample, photo1(), kSmallWidth, kSmallHeight, 92, error, noise)) {
        std::fprintf(stderr, "platform-bench: %s\n", error.c_str());
        return 1;
    }

    const std::string correct = std::string(LMV_STAGE_BIN_DIR) + "/lmv-correct";
    const std::string djpeg = onPath("djpeg"), cjpeg = onPath("cjpeg");
    std::string magick = onPath("magick");
    if (magick.empty())
        magick = onPath("convert-im6.q16");  // the real program when a wrapper stands first on PATH
    // The candidates are tried in the order magick, convert-im6.q16, convert. The last is looked
    // up inside the condition below, and with none found the list stays empty and the row is not
    // added.
    std::vector<std::string> imArgs;
    if (!magick.empty()) {
        imArgs = {magick, photo24(), "-auto-level", "-auto-gamma", "-quality", "92", g_dir + "/im.jpg"};
    } else if (!(magick = onPath("convert")).empty()) {
        imArgs = {magick, photo24(), "-auto-level", "-auto-gamma", "-quality", "92", g_dir + "/im.jpg"};
    }
    // A convert that is not ImageMagick (or cannot do this) fails its first run and is left out.

    std::vector<Row> rows;
    const bool haveFloor = !djpeg.empty() && !cjpeg.empty();
    // The floor must stay the first row, because the evaluation takes it from rows.front() instead
    // of looking it up by name.
    rows.push_back({haveFloor ? "floor: djpeg | cjpeg -quality 92" : "floor: image layer decode + encode",
                    haveFloor ? std::function<Outcome()>([=] { return runFloor(djpeg, cjpeg); })
                              : std::function<Outcome()>([] { return runInChild(decodeEncode); })});
    // Rows are found again by their exact text, so a label changed here must also be changed where
    // find is called. The lambda captures by value and so owns its arguments.
    if (!imArgs.empty())
        rows.push_back({"ImageMagick -auto-level -auto-gamma", [=] { return run(imArgs); }});
    // Adds the four lmv-correct rows for one build. The label keeps the builds apart in the table
    // and the tag does so in the output file names, which removeDir must know. The inner lambdas
    // copy program and tag, because the references end with this call.
    auto addCorrect = [&](const std::string& label, const std::string& program, const std::string& tag) {
        rows.push_back({label + "engine, preset 7, 4 threads", [=] {
                            return run({program, "--preset", "7", "--threads", "4", photo24(),
                                        g_dir + "/" + tag + "engine.jpg"});
                        }});
        rows.push_back({label + "lmv-correct --platform",
                        [=] { return run({program, "--platform", photo24(), g_dir + "/" + tag + "platform.jpg"}); }});
        rows.push_back({label + "--platform, 1 MP photograph",
                        [=] { return run({program, "--platform", photo1(), g_dir + "/" + tag + "small.jpg"}); }});
        // All eight processes are started before the first one is waited for, so they run at the
        // same time. The measured time reaches from the first start to the last exit.
        rows.push_back({label + "--platform, 8 photographs in 8 processes", [=] {
                            std::vector<pid_t> pids;
                            const double t = now();
                            for (int i = 0; i < kBatch; ++i)
                                pids.push_back(spawn({program, "--platform", photo24(),
                                                      g_dir + "/" + tag + "batch" + std::to_string(i) + ".jpg"}));
                            return waitAll(pids, t);
                        }});
    };
    addCorrect("", correct, "");
    if (!before.empty())
        addCorrect("before: ", before + "/bin/lmv-correct", "before-");
    std::vector<Phases> phases;
    rows.push_back({"platform object: load, analysis, preview, save", [&] {
                        Phases p;
                        const Outcome o = runPhases(p);
                        // Only successful runs are kept; the zeros of a failed one would pull the
                        // medians down.
                        if (o.ok)
                            phases.push_back(p);
                        return o;
                    }});

    // The -1 values remain if the load cannot be read, which tells that case from an idle machine.
    double startLoad[3] = {-1, -1, -1};
    getloadavg(startLoad, 3);
    for (int r = 0; r < rounds; ++r) {
        std::fprintf(stderr, "platform-bench: round %d of %d\n", r + 1, rounds);
        // Each round runs every command once, so a change in the machine's load spreads over all
        // rows instead of falling on one.
        for (Row& row : rows) {
            if (row.failed)
                continue;
            const Outcome o = row.once();
            if (!o.ok) {
                row.failed = true;
                std::fprintf(stderr, "platform-bench: '%s' failed; left out\n", row.name.c_str());
                continue;
            }
            row.seconds.push_back(o.seconds);
            row.cpu.push_back(o.cpu);
            row.peaks.push_back(o.peakKiB);
        }
    }

    // Returns a pointer into rows, which holds because no row is added after this point. A failed
    // row gives a null pointer, just as a name that was never added.
    auto find = [&](const std::string& name) -> const Row* {
        for (const Row& row : rows)
            if (row.name == name && !row.failed && !row.seconds.empty())
                return &row;
        return nullptr;
    };
    const Row* floor = rows.front().failed ? nullptr : &rows.front();
    const Row* im = find("ImageMagick -auto-level -auto-gamma");
    // Zero stands for "no figure" here, so each division by these two is guarded by a test for
    // more than zero.
    const double floorS = floor ? median(floor->seconds) : 0, imS = im ? median(im->seconds) : 0;

    double loads[3] = {0, 0, 0};
    if (getloadavg(loads, 3) < 0)
        loads[0] = loads[1] = loads[2] = -1;
    std::printf("%d rounds, medians; a 24-megapixel JPEG (%d x %d, quality 92, grain %.1f) unless named; peak: the "
                "largest process, MiB; RGBA: peak / the decoded RGBA image (%.0f MiB); load average (1 min) %.2f at the start, now %.2f %.2f %.2f\n\n",
                rounds, kWidth, kHeight, noise, kDecodedRgbaMiB, startLoad[0], loads[0], loads[1], loads[2]);
    std::printf("%-58s %9s %8s %8s %7s %9s %6s\n", "command", "seconds", "x floor", "x IM", "CPU s", "peak MiB",
                "RGBA");
    for (const Row& row : rows) {
        if (row.failed || row.seconds.empty()) {
            std::printf("%-58s %9s\n", row.name.c_str(), "failed");
            continue;
        }
        const double s = median(row.seconds);
        // Time and CPU are medians, but the memory shown is the largest peak of all rounds.
        const long peak = *std::max_element(row.peaks.begin(), row.peaks.end());
        // The dash stays in the column when there is no floor or ImageMagick figure to compare
        // with.
        char xf[16] = "-", xi[16] = "-";
        if (floorS > 0)
            std::snprintf(xf, sizeof xf, "%.2f", s / floorS);
        if (imS > 0)
            std::snprintf(xi, sizeof xi, "%.2f", s / imS);
        // Peaks are held in KiB: 409,600 KiB print as 400 MiB and as 4.37 times the decoded image.
        std::printf("%-58s %9.3f %8s %8s %7.2f %9.0f %6.2f\n", row.name.c_str(), s, xf, xi, median(row.cpu),
                    peak / 1024.0, peak / 1024.0 / kDecodedRgbaMiB);
    }
    if (!phases.empty()) {
        std::vector<double> load, analyse, preview, save;
        for (const Phases& p : phases) {
            load.push_back(p.load);
            analyse.push_back(p.analyse);
            preview.push_back(p.preview);
            save.push_back(p.save);
        }
        std::printf("\nplatform object phases: load %.3f s, analysis %.3f s, preview %.3f s, full-size save %.3f s\n",
                    median(load), median(analyse), median(preview), median(save));
    }

    // The targets, each beside what it is measured against.
    std::printf("\ntargets:\n");
    // known is tested before met. A missing figure is passed as 0, which would satisfy most of the
    // limits below, and this order prints "not measured" instead.
    auto line = [](const char* what, bool known, bool met, const std::string& figure) {
        std::printf("  %-62s %-22s %s\n", what, figure.c_str(), !known ? "not measured" : met ? "met" : "missed");
    };
    // The format must contain exactly one conversion for a double, and the text is cut at 63
    // characters.
    auto fmt = [](const char* f, double v) {
        char b[64];
        std::snprintf(b, sizeof b, f, v);
        return std::string(b);
    };
    // Runs once, or twice with --before. The prefix must match the label given to addCorrect. Both
    // builds are judged against the same floor and ImageMagick figures.
    for (const std::string& label : before.empty() ? std::vector<std::string>{""}
                                                  : std::vector<std::string>{"", "before: "}) {
        const Row* platform = find(label + "lmv-correct --platform");
        const Row* engine = find(label + "engine, preset 7, 4 threads");
        const Row* small = find(label + "--platform, 1 MP photograph");
        const Row* batch = find(label + "--platform, 8 photographs in 8 processes");
        if (!label.empty())
            std::printf(" %s\n", label.c_str());
        const double p = platform ? median(platform->seconds) : 0;
        // With ImageMagick at 4 s and the platform at 1.8 s the figure is 0.45 x IM and the limit
        // is 2 s, so the target is met.
        line("--platform at least 2 x faster than ImageMagick (x IM <= 0.5)", platform && imS > 0, p <= 0.5 * imS,
             fmt("%.2f x IM", imS > 0 ? p / imS : 0));
        line("--platform <= 4 x the floor", platform && floorS > 0, p <= 4 * floorS,
             fmt("%.2f x floor", floorS > 0 ? p / floorS : 0));
        const double e = engine ? median(engine->seconds) : 0;
        line("engine <= 2.5 x the floor", engine && floorS > 0, e <= 2.5 * floorS,
             fmt("%.2f x floor", floorS > 0 ? e / floorS : 0));
        const double peak =
            platform ? *std::max_element(platform->peaks.begin(), platform->peaks.end()) / 1024.0 : 0;
        // The limit is five times 91.6 MiB, about 458 MiB.
        line("platform peak <= 5 x the decoded RGBA image", platform != nullptr, peak <= 5 * kDecodedRgbaMiB,
             fmt("%.2f x RGBA", peak / kDecodedRgbaMiB));
        const double s = small ? median(small->seconds) : 0;
        line("1 MP photograph through the platform <= 0.6 s (idle machine)", small != nullptr, s <= 0.6,
             fmt("%.3f s", s));
        const double b = batch ? median(batch->seconds) : 0;
        // Compares eight runs in a row with eight at once. If one takes 3 s and the batch 3.6 s,
        // the result is 24 / 3.6 = 6.67 and the target is met; a batch of 4.5 s gives 5.33 and
        // misses it.
        const double speedup = b > 0 ? kBatch * p / b : 0;
        line("8 photographs in 8 processes >= 6 x one (8 idle cores)", batch && platform, speedup >= 6,
             fmt("%.2f x", speedup));
    }
    // No figure is measured for this target here; the line only names the script that belongs to
    // it.
    std::printf("  the export helper's per-photograph time                        bench/export_helper_bench.sh\n");
    // The status is 0 even when rows failed or targets were missed, so a calling script has to
    // read the printed table.
    return 0;
}
