// lmv-pshost: runs a filter plug-in on an image file as a photo-editor host would, and writes
// the resulting document.
#include "Codecs.h"
#include "HostDescriptor.h"
#include "HostHandles.h"
#include "SimulatedHost.h"
#include "lmv/SameFile.h"
#include "lmv/SameOutput.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

using namespace pshost::sim;

namespace {

const char* const kUsage =
    "usage: lmv-pshost --plugin PLUGIN [options] INPUT OUTPUT\n"
    "       lmv-pshost --plugin PLUGIN --about\n"
    "Runs the filter plug-in's selectors on INPUT (8-bit RGB, or 16-bit RGB held as 0..32768) and\n"
    "writes the resulting document to OUTPUT (.png, .tif or .jpg).\n"
    "  --skip-parameters  start the run at prepare, as when the filter is repeated\n"
    "  --play-info N      hand a descriptor with play-info N (1 asks for the dialog)\n"
    "  --replay FILE      the descriptor handed in, as recorded by --record (play-info 1 unless given)\n"
    "  --record FILE      write the descriptor the plug-in recorded\n"
    "  --image-mode N     report image mode N instead of the document's own\n"
    "Prints the document's digest before and after, each selector's result and the run's result.\n"
    "A run the filter cancels or fails writes nothing and exits 1.\n";

// Gives main its exit status: 2 stands for a faulty command line, 1 for a failure after the
// arguments were accepted.
int usage(const char* why)
{
    std::fprintf(stderr, "lmv-pshost: %s\n", why);
    return 2;
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The record goes in as the image files do: written whole in a hidden temporary beside it and put
// in place, or not at all and nothing left behind.
bool writeFile(const std::string& path, const std::string& text)
{
    lmv::imageio::detail::AtomicFile file(path);
    std::string error;
    // commit is reached only after create and write have succeeded. The error text is dropped;
    // main prints its own message.
    return file.create(error) && file.write(text.data(), text.size(), error) && file.commit(error);
}

bool parseInt(const char* text, int lo, int hi, int& out)
{
    char* end = nullptr;
    // strtol stops at the first character it cannot use, so the leftover refuses "12x" and "0x10".
    // A number too large for long comes back as the type's limit, which the 16-bit ranges passed
    // here exclude. On refusal out keeps its value.
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi)
        return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string plugin, replay, record;
    bool about = false;
    RunOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // "--" ends the options: what follows are files, whatever they start with.
        if (a == "--") {
            files.insert(files.end(), argv + i + 1, argv + argc);
            break;
        }
        // Steps i past the value so the loop does not read it as an option. The next argument is
        // taken whatever it looks like: "--play-info -1" works, and "--plugin --about" makes
        // "--about" the plug-in's path.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lmv-pshost: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        int n = 0;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--plugin") {
            plugin = value("--plugin");
        } else if (a == "--about") {
            about = true;
        } else if (a == "--skip-parameters") {
            options.callParameters = false;
        } else if (a == "--play-info") {
            if (!parseInt(value("--play-info"), -32768, 32767, n))
                return usage("--play-info takes a 16-bit number");
            options.playInfo = int16_t(n);
        } else if (a == "--replay") {
            replay = value("--replay");
        } else if (a == "--record") {
            record = value("--record");
        } else if (a == "--image-mode") {
            if (!parseInt(value("--image-mode"), 0, 32767, n))
                return usage("--image-mode takes a 16-bit number from 0");
            options.imageMode = int16_t(n);
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" ends up here too, while an empty argument falls through and counts as a
            // file.
            return usage(("unknown option " + a).c_str());
        } else {
            files.push_back(a);
        }
    }
    if (plugin.empty())
        return usage("--plugin is required");
    if (!about && files.size() != 2)
        return usage("an input and an output file are required");
    if (about && !files.empty())
        return usage("--about takes no files");

    // A file written is never one that is read: the document, the plug-in or the replayed record.
    if (!about) {
        if (!record.empty() && lmv::sameOutput(record, files[1]))
            return usage(("the record and the output are one file (" + record + "); name another file").c_str());
        // Names not given are empty and skipped, so without --replay and --record just the output
        // is compared, with the input and the plug-in. Recording over the replayed file is
        // refused.
        const std::string read[] = {files[0], plugin, replay};
        for (const std::string& written : {files[1], record})
            for (const std::string& source : read)
                if (!written.empty() && !source.empty() && lmv::sameFile(source, written))
                    return usage((written + " is also read by this run (" + source + "); name another file").c_str());
    }

    // The replayed record and the document are read before the plug-in is loaded, so a bad file
    // stops the program before plug-in code runs.
    if (!replay.empty()) {
        std::string text;
        if (!readFile(replay, text)) {
            std::fprintf(stderr, "lmv-pshost: cannot read %s\n", replay.c_str());
            return 1;
        }
        std::optional<Descriptor> d = Descriptor::fromText(text);
        if (!d) {
            std::fprintf(stderr, "lmv-pshost: %s is not a recorded descriptor\n", replay.c_str());
            return 1;
        }
        options.replay = *d;
        // run() alone would fall back to playDontDisplay for a replay; here the default becomes
        // playDisplay, and a number from --play-info wins.
        if (!options.playInfo)
            options.playInfo = pshost::playDisplay;
    }

    // Stays empty with --about, where the plug-in gets an AboutRecord and not the filter record.
    Document doc;
    std::string error;
    if (!about && !readDocument(files[0], doc, error)) {
        std::fprintf(stderr, "lmv-pshost: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }

    // RTLD_NOW resolves the plug-in's symbols at load, so a missing function is reported here and
    // not in the middle of a selector.
    void* lib = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "lmv-pshost: cannot load %s: %s\n", plugin.c_str(), dlerror());
        return 1;
    }
    // The name is looked up as spelled, so a C++ plug-in has to export it with C linkage. The cast
    // cannot check the signature.
    auto entry = reinterpret_cast<PluginEntry>(dlsym(lib, "PluginMain"));
    if (!entry) {
        std::fprintf(stderr, "lmv-pshost: %s has no PluginMain\n", plugin.c_str());
        dlclose(lib);
        return 1;
    }

    int status = 0;
    {
        // The inner block destroys the host before the library is unloaded. doc is moved from, so
        // the picture is read through host.document() from here on.
        SimulatedHost host(std::move(doc));
        if (about) {
            std::printf("selector 0 result %d\n", host.about(entry));
        } else {
            std::printf("document %s\n", documentDigest(host.document()).c_str());
            const RunResult run = host.run(entry, options);
            for (const auto& c : run.calls)
                std::printf("selector %d result %d\n", c.first, c.second);
            std::printf("result %d\n", run.result);
            std::printf("document %s\n", documentDigest(host.document()).c_str());
            // stdout is buffered when it goes to a pipe or file; flushing keeps the results ahead
            // of the error messages below.
            std::fflush(stdout);
            // A filter that was cancelled or failed leaves the host's document as it was: there is
            // nothing to write, and a copy of the input under OUTPUT would pass for a result.
            if (run.result != 0) {
                if (run.result == pshost::resultUserCancelled)
                    std::fprintf(stderr, "lmv-pshost: the filter was cancelled; %s was not written\n",
                                 files[1].c_str());
                else
                    std::fprintf(stderr, "lmv-pshost: the filter failed with result %d; %s was not written\n",
                                 int(run.result), files[1].c_str());
                status = 1;
            } else if (!writeDocument(files[1], host.document(), error)) {
                std::fprintf(stderr, "lmv-pshost: %s: %s\n", files[1].c_str(), error.c_str());
                status = 1;
            }
            // The record is written after the output and only if that succeeded. If the record
            // then fails, the output stays in place and the status is 1.
            if (!record.empty() && status == 0) {
                if (!run.recorded) {
                    std::fprintf(stderr, "lmv-pshost: the plug-in recorded no descriptor\n");
                    status = 1;
                } else if (!writeFile(record, run.recorded->toText())) {
                    std::fprintf(stderr, "lmv-pshost: cannot write %s\n", record.c_str());
                    status = 1;
                }
            }
        }
    }
    dlclose(lib);
    // The host's destructor does not dispose the last run's descriptor handle, so it may still be
    // held at this point.
    disposeAllHandles();
    return status;
}
