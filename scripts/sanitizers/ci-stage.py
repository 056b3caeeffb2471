#!/usr/bin/env python3
"""One sanitizer stage of the CI run: a chosen set of test programs built with a sanitizer in a
build folder and compiler cache of the stage's own, then their tests run.

  scripts/sanitizers/ci-stage.py asan|tsan [--jobs J] [--keep]

asan: AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer over the parsers (the image
layer, the TIFF, DNG and JPEG readers, XMP, presets, the catalogue) and the platform.
tsan: ThreadSanitizer over the concurrency-heavy programs (the platform object, the scheduler, the
catalogue, batches, the thumbnail model, a version's exposure tables).

The sets are chosen to keep the whole CI run within its time limit on an 8-core machine with a
cold cache; the whole sanitized suite is scripts/sanitizers/asan-batches.py. The build folder is
build-<stage> (LMV_<STAGE>_DIR), the cache <LMV_SANITIZER_CCACHE>/<stage> (default
~/.cache/lumivant-ccache-<stage>). The test programs are deleted after their run unless --keep:
each sanitized program carries the whole static raw library.
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAN = os.path.join(ROOT, "scripts/sanitizers")

STAGES = {
    "asan": {
        "flags": "-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer",
        "link": "-fsanitize=address,undefined",
        "programs": [
            # the image layer
            "imageio_formats_test", "imageio_hostile_files_test", "imageio_safe_write_test",
            "imageio_jpeg_bands_test",  # bits read and stored past a band's end if unchecked
            # bit-field masks by header size, and runs longer than their row: on the last row a run
            # one pixel too long writes past the picture, silent without the checks
            "imageio_bmp_masks_runs_test",
            # TIFF, DNG and JPEG readers of the raw library
            "rawlib_tiff_test", "rawlib_tiffer_test", "rawlib_dng_reader_test", "rawlib_lossless_jpeg_test",
            "rawlib_jpeg_test",
            # the camera readers: maker notes, white balance and previews from the raw files
            "rawlib_camera_reader_test",
            "rawlib_camera_raw_reader_test",  # a source opened again reading the last file's freed bytes
            "rawlib_image_data_check_test",  # the import's check of the image data: what it opens it frees
            "rawlib_tiff_metadata_test",  # short CFA patterns and lens values, read past their end if unchecked
            # masks of regions on a rotated image
            "rawlib_regions_alpha_test", "rawlib_regions_geometry_test",
            # XMP
            "xmp_toolkit_test", "rawlib_metadata_xmp_test", "rawlib_settings_xmp_test",
            # presets: the engine's and the raw library's (its settings text); the application's
            # preset files (app_preset_file_test) would add the whole application library, a fifth
            # of this stage's build, and are left to the whole sanitized suite
            "engine_preset_reader_test",
            # the preset carousel and catalogue through a reload (on their own sources, see app/)
            "app_preset_carousel_lean_test",
            # the catalogue
            "rawlib_catalogue_open_test", "rawlib_catalogue_durability_test",
            "rawlib_dir_view_commands_test",  # favourites held and deleted across undo and redo
            # the platform
            "platform_platform_impl_test", "platform_load_save_reasons_test", "platform_image_files_test",
            # wait lists that go while the priority walk or their waker is still on them
            "rawlib_wait_list_walk_test",
            # wait lists that go while threads wait on them inside the blocking wait
            "rawlib_blocked_list_going_test",
            # the tile files' handle table, whose last slot's neighbour is another array
            "rawlib_tile_memory_files_test",
            # the colour conversion's output curves, read two samples at a time from any sample
            "rawlib_matrix_shaper_link_test",
            # the histogram's per-channel tables, and the deep analysis run without lent threads
            "platform_platform_object_test", "engine_deep_test",
            # the analysis and the kernels with each allocation refused in turn: the bands already
            # started are waited for on the way out, before their records go
            "engine_analysis_memory_test",
            # a version list's walk over an empty list, the healing's per-channel sums and the
            # curve picture's last row
            "rawlib_metadata_browse_test", "rawlib_healing_clone_test", "rawlib_curves_widget_test",
            # the single-instance channel's lock file count, read into a fixed buffer
            "channel_single_application_test",
            # the TIFF source's open options, given back after every open whether it succeeds or not
            "rawlib_source_renderer_test",
            # link texts that fill the buffer read for them exactly, copied with a folder
            "rawlib_file_utilities_test",
        ],
        # Cases left out of the stage, each with its reason.
        "skip": {
            # Compares each of a 16 MP file's samples one by one: minutes under the checks, and its
            # reads in parts are the small files' code.
            "CameraRawReaders.ALargeFileComesThroughWholeInEveryPart",
        },
        # Staged programs built with the stage, and the tests that run them by name.
        "staged": {
            # every photograph it imports goes through the colour conversion of its thumbnail
            "lmv-import": ["tools_lmv_import_round_trip", "tools_lmv_import_reports"],
        },
    },
    "tsan": {
        "flags": "-fsanitize=thread",
        "link": "-fsanitize=thread",
        "programs": [
            "platform_platform_object_test", "platform_serial_queue_test",
            "rawlib_scheduler_test",
            "rawlib_catalogue_release_test", "rawlib_catalogue_real_run_test",
            "rawlib_batch_run_test", "rawlib_batch_queue_test",
            "rawlib_thumb_filter_test",
            "rawlib_exposure_tables_test",  # a version's exposure tables beside layer changes
            "rawlib_metadata_patterns_test",  # the metadata patterns matched from many threads at once
            "imageio_jpeg_bands_test",  # the bands of a JPEG file coded and decoded side by side
            "engine_deep_test",  # threads lent to the deep analysis join it as they fall free
            "engine_apply8_test",  # the tiles' rows shared out among the work threads
            "engine_buffer_pool_test",  # blocks taken and given back from several threads at once
            "engine_work_pool_test",  # kept threads handed work, woken and waited for
            # the analysis's pieces on kept threads, from inside the noise analysis's own thread too
            "engine_work_threads_test",
            "imageio_jpeg_band_threads_test",  # a decode's bands on kept threads, waiting for their walk
            "engine_noise_filter_layouts_test",  # a strip's rows shared out among helping threads
            "engine_calc_histogram_bands_test",  # histogram pieces counted on several threads, merged
            "imageio_profile_kept_transform_test",  # transforms kept for the next conversion, from any thread
            "imageio_profile_widened_test",  # a profile's conversion in bands on several threads
        ],
        # Cases left out of the stage, each with its reason.
        "skip": {
            # Runs a whole raw development and lmv-develop beside it: the only reports are inside
            # Qt's global thread pool (its list of threads, guarded by Qt's own lock, whose contended
            # path the sanitizer cannot see), with no frame of ours to name in a suppression.
            "BatchRun.ARawPhotographExportsThePictureTheViewerAndLmvDevelopRender",
            # Writes its camera files with QImage conversions that Qt spreads over its own thread
            # pool (whose hand-over the sanitizer cannot see), then runs lmv-develop beside the
            # export as the test above does.
            "BatchRun.CameraRawsOfEveryFamilyExportAsLmvDevelopsThem",
        },
    },
}
# Libraries the tests load at run time from the stage folder, built beside the programs.
RUNTIME = ["LumivantPro", "LumivantProAVX", "RedEye"]


def stage_env(stage):
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    if stage == "asan":
        # intercept_tls_get_addr=0 and verify_asan_link_order=0: see asan.sh for their reasons.
        # fast_unwind_on_malloc=0: lsan.supp says why.
        env["ASAN_OPTIONS"] = ("detect_leaks=1:fast_unwind_on_malloc=0:allocator_may_return_null=1:"
                               "intercept_tls_get_addr=0:verify_asan_link_order=0")
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(SAN, "lsan.supp")
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    else:
        env["TSAN_OPTIONS"] = ("suppressions=" + os.path.join(ROOT, "rawlib/testsupport/tsan.supp") +
                               " allocator_may_return_null=1 halt_on_error=0 exitcode=66")
    return env


def run(cmd, **kw):
    print("+", " ".join(shlex.quote(c) for c in cmd), flush=True)
    return subprocess.run(cmd, **kw)


def run_logged(cmd, log, **kw):
    """run(), its output also kept in `log` (scripts/retry_report.py reads it)."""
    print("+", " ".join(shlex.quote(c) for c in cmd), flush=True)
    os.makedirs(os.path.dirname(log), exist_ok=True)
    with open(log, "w", encoding="utf-8", errors="replace") as kept:
        p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace", **kw)
        for line in p.stdout:
            sys.stdout.write(line)
            kept.write(line)
        sys.stdout.flush()
        return subprocess.CompletedProcess(cmd, p.wait())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("stage", choices=sorted(STAGES))
    ap.add_argument("--jobs", type=int, default=int(os.environ.get("LMV_JOBS", os.cpu_count() or 4)))
    ap.add_argument("--keep", action="store_true")
    a = ap.parse_args()
    stage = STAGES[a.stage]
    build = os.environ.get("LMV_%s_DIR" % a.stage.upper(), os.path.join(ROOT, "build-" + a.stage))
    cache_root = os.environ.get("LMV_SANITIZER_CCACHE", os.path.expanduser("~/.cache"))
    env = stage_env(a.stage)
    env["CCACHE_DIR"] = os.path.join(cache_root, "lumivant-ccache-" + a.stage)
    env.setdefault("CCACHE_MAXSIZE", "10G")
    started = time.time()
    if not os.path.exists(os.path.join(build, "build.ninja")):
        # Line tables only (-g1): reports keep their files and lines, and the build, most of it the
        # raw library compiled and linked into each program, costs less than with full debug data.
        run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG", "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG",
             "-DLMV_BUILD_BENCHMARKS=OFF", "-DLMV_TEST_DEBUG_INFO=ON",
             "-DCMAKE_C_FLAGS=" + stage["flags"], "-DCMAKE_CXX_FLAGS=" + stage["flags"],
             "-DCMAKE_EXE_LINKER_FLAGS=" + stage["link"], "-DCMAKE_SHARED_LINKER_FLAGS=" + stage["link"]],
            env=env, check=True)
    staged = stage.get("staged", {})
    built = run(["ninja", "-C", build, "-j", str(a.jobs)] + RUNTIME + sorted(staged) +
                ["tests/" + p for p in stage["programs"]], env=env)
    if built.returncode != 0:
        print("%s stage: the build failed" % a.stage, flush=True)
        return 1
    # The sanitizers' builds give no warning either (cmake/keep_warnings.sh keeps each one).
    warned = run([sys.executable, os.path.join(ROOT, "scripts/check_build_warnings.py"), build]).returncode != 0
    listed = json.loads(run(["ctest", "--show-only=json-v1"], cwd=build, env=env, capture_output=True,
                            text=True).stdout)["tests"]
    paths = {os.path.join(build, "tests", p) for p in stage["programs"]}
    skip = stage.get("skip", set())
    by_name = {name for names in staged.values() for name in names}
    numbers = [i + 1 for i, t in enumerate(listed)
               if t.get("command") and (t["command"][0] in paths or t.get("name") in by_name)
               and t.get("name") not in skip]
    built_at = time.time()
    failed_file = os.path.join(build, "Testing/Temporary/LastTestsFailed.log")
    if os.path.exists(failed_file):
        os.remove(failed_file)
    # A failed case runs once more, so that its report tells a fault that shows in every run from
    # one that shows in some; either fails the stage: a race or a leak is a fault however seldom
    # it shows, and a retry that passes must not hide it.
    console = os.path.join(build, "Testing", "console.log")
    tested = run_logged(["ctest", "-I", "0,0,0," + ",".join(str(n) for n in numbers), "-j", str(a.jobs),
                         "--repeat", "until-pass:2",
                         "--timeout", "900", "--output-on-failure"],
                        console, cwd=build, env=env)
    hidden = run([sys.executable, os.path.join(ROOT, "scripts/retry_report.py"), "--fail",
                  "--title", "%s stage" % a.stage, console])
    passed = tested.returncode == 0 and hidden.returncode == 0 and not warned
    print("%s stage: %d programs, %d tests, build %.0f s, tests %.0f s, %s" % (
        a.stage, len(stage["programs"]), len(numbers), built_at - started, time.time() - built_at,
        "passed" if passed else "FAILED (the build gave warnings)" if warned
        else "FAILED (a case passed only on its retry)" if tested.returncode == 0
        else "FAILED"), flush=True)
    if not a.keep:
        for p in paths:
            if os.path.exists(p):
                os.remove(p)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
