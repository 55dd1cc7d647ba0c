#!/usr/bin/env python3
"""Sends every file of a real corpus (Debian's unicode-cldr-core, /usr/share/unicode/cldr)
through the built vorn and unvorn, as named files, and requires for each:
  - both programs end with status 1 (a complete run);
  - vorn writes on standard error only the reports it defines, and unvorn nothing
    but its start marker;
  - the restored bytes equal the original, less exactly the bytes that vorn reported
    as dropped;
  - the transformed text passes the independent checker (unless --no-checker).
Prints the total transformed size against the original. A missing or empty corpus
fails: a machine without the package must not pass silently.

corpus_round_trip.py --vorn PATH --unvorn PATH [--corpus DIR] [--jobs N] [--no-checker]
"""
import argparse
import multiprocessing
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "checker"))
import vorn_check  # noqa: E402
import vorn_reports  # noqa: E402

DEFAULT_CORPUS = "/usr/share/unicode/cldr"
settings = {}


def corpus_files(root):
    files = []
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            if os.path.isfile(path) and not os.path.islink(path):
                files.append(path)
    return sorted(files)


def run(program, args):
    done = subprocess.run([program] + args, stdin=subprocess.DEVNULL, capture_output=True)
    return done.returncode, done.stdout, done.stderr


def round_trip(path):
    """Gives (path, original size, transformed size, mismatch reports, problems,
    back-references checked)."""
    problems = []
    with open(path, "rb") as stream:
        original = stream.read()
    with tempfile.TemporaryDirectory(prefix="vorn-corpus-") as work:
        transformed_path = os.path.join(work, "t.vnt")
        restored_path = os.path.join(work, "restored")
        status, out, err = run(settings["vorn"], [path, transformed_path])
        if status != 1:
            problems.append(f"vorn ended with status {status}")
        if out:
            problems.append("vorn wrote on standard output")
        report = vorn_reports.read_vorn_errors(err)
        problems += [p.decode("latin-1") for p in report.problems]
        if report.markers:
            problems.append("vorn reported markers, which this test cannot locate")
        carried, loss_problems = vorn_reports.carried_document(original, report)
        problems += loss_problems
        if not os.path.exists(transformed_path):
            return path, len(original), 0, report.mismatches, problems + ["no transformed file"], 0
        with open(transformed_path, "rb") as stream:
            transformed = stream.read()
        status, out, err = run(settings["unvorn"], [transformed_path, restored_path])
        if status != 1:
            problems.append(f"unvorn ended with status {status}")
        problems += [p.decode("latin-1") for p in vorn_reports.read_unvorn_errors(err)]
        restored = b""
        if os.path.exists(restored_path):
            with open(restored_path, "rb") as stream:
                restored = stream.read()
        if restored != carried:
            at = next((i for i, (a, b) in enumerate(zip(restored, carried)) if a != b),
                      min(len(restored), len(carried)))
            problems.append(f"restored bytes differ from the original at {at} "
                            f"(restored {len(restored)} bytes, expected {len(carried)})")
        references = 0
        if settings["checker"]:
            verdict = vorn_check.check(carried, transformed)
            references = verdict.references + verdict.nested_references
            if not verdict.ok:
                problems.append("checker: " + verdict.problem)
    return path, len(original), len(transformed), report.mismatches, problems, references


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorn", required=True)
    parser.add_argument("--unvorn", required=True)
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--no-checker", action="store_true")
    arguments = parser.parse_args()
    settings.update(vorn=arguments.vorn, unvorn=arguments.unvorn,
                    checker=not arguments.no_checker)

    files = corpus_files(arguments.corpus) if os.path.isdir(arguments.corpus) else []
    if not files:
        print(f"FAILED: no corpus at {arguments.corpus}: install the package "
              "unicode-cldr-core (CI does: .ci/run)", file=sys.stderr)
        return 1

    original_total = transformed_total = mismatches = references = 0
    failures = []
    with multiprocessing.Pool(arguments.jobs) as pool:
        for path, original, transformed, mismatched, problems, checked in \
                pool.imap_unordered(round_trip, files, chunksize=4):
            references += checked
            original_total += original
            transformed_total += transformed
            mismatches += mismatched
            if problems:
                failures.append((path, problems))

    ratio = transformed_total / original_total if original_total else 0.0
    print(f"corpus {arguments.corpus}: {len(files)} files, {original_total} bytes, "
          f"transformed {transformed_total} bytes ({100 * ratio:.1f}% of the original), "
          f"{mismatches} mismatch reports, {references} back-references checked")
    for path, problems in sorted(failures)[:30]:
        print(f"FAILED {path}:", file=sys.stderr)
        for problem in problems[:5]:
            print(f"  {problem}", file=sys.stderr)
    if failures:
        print(f"{len(failures)} of {len(files)} files failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
