#!/usr/bin/env python3
"""Generated documents and a table of tricky inputs through the built vorn and
unvorn. For each input: vorn reports only what it defines; the restored bytes are
the input less exactly the bytes vorn reported as dropped; and the independent
checker, reading vorn's output with its own readers, passes it. The two verdicts
must agree on every input: the checker is judged by the restored bytes as much as
the programs by the checker.

differential_test.py --vorn PATH --unvorn PATH [--documents N] [--seed S] [--jobs N]
"""
import argparse
import multiprocessing
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import vorn_check  # noqa: E402
import vorn_reports  # noqa: E402

# Where the writer and the readers disagree, and texts that the readers cut
# differently from the tokenizer: each must come back byte for byte, less the bytes
# vorn reports. (Inputs with marker tokens, such as "<<@5>", are left to the round-trip
# fuzz target, whose tokenizer finds them.)
TRICKY = [
    b"<r>\n<a>x</a>\n<a>x</a>\n</r>\n",
    b"<a><a>x</a></a><a><a>x</a></a>",
    b"<r><a><a>x</a></a></r><r><a><a>x</a></a></r>",
    b"<a>x</a y='1'><a>x</a y='1'>",
    b"<a>x</a y='1'><a>x</a y='1'></a>",
    b"<a\tb='1'>x</a><a\tb='1'>x</a>tail",
    b"<ab='1'>x</ab><ab='1'>x</ab>",
    b"<ab='1'>x</a><ab='1'>x</a>",
    b"<a><b>x</a></b><a><b>x</a></b>",
    b"<b>x</b><b>x</a>",
    b"<a>x</a>a <@> b",
    b"<a>x</a>a <@ x> b<a>x</a>",
    b"<a b='<@4>'>z</a><a b='<@4>'>z</a>",
    b"<a><!-- <@0> --></a><a><!-- <@0> --></a>",
    b"<a>x</a>y<<a>x</a>",
    b"<a>x</a>y<<a>x</a><a>x</a>",
    b"<a>1 < 2</a><a>1 < 2</a>",
    b"<a>1<<b>2</b></a><a>1<<b>2</b></a>",
    b"<r>a<a >b</r>a<a >b",
    b"<r><!DOCTYPE x></r><!DOCTYPE x>",
    b"<a b='/>'>x</a><a b='/>'>x</a>",
    b"<r><e b='>'/></r><e b='>'/>",
    b"<a><!-- > --></a><a><!-- > --></a>",
    b"<a><!-- </a> --></a><a><!-- </a> --></a>",
    b"<a><?p </a>?></a><a><?p </a>?></a>",
    b"<a><e x='</a>'/></a><a><e x='</a>'/></a>",
    b"<a>x</a>\n<a>x</a>\n",
    b"<a>x</a><a>x</a>y<c>z</c>",
    b"<r><a>x</a><a>x</a>",
    b"</a>x<a>y</a></a>",
    b"</r>\n<r>\n</r>\n</r>\n",
    b"<a>x\0y</a><a>x\0y</a>",
    b"<a b='x\0y'>z</a><a b='x\0y'>z</a>",
    b"\0\0<a>\0</a>\0",
    b"<a>x</a><b><@></b><b><@></b>",
    b"<@ 0><@ 0>",
    b"<\n<a>x</a>\n<a>x</a>\n<",
    b"<>x</><>x</>",
    b"<a></a><a></a><a></a>",
    b"<a>x</a><a>x</a><a>x</a>x",
    b"<r>\r\n<a>x</a>\r\n<a>x</a>\r\n</r>\r\n",
    b"<r>\r<a>x</a>\r<a>x</a>\r</r>\r",
]

NAMES = [b"a", b"b", b"item", b"x:y", b"n.m", b"_z", b"\xe9l"]
WORDS = [b"x", b"pen", b"2", b"caf\xe9", b"&amp;", b" ", b"  ", b"\t", b"\n", b"\r\n", b"\r",
         b"-", b"_", b"?", b"!"]
ODD_TEXTS = [b"<", b">", b"<<", b"< ", b"a < b", b"<!DOCTYPE d>", b"<!-- c -->",
             b"<!-- > -->", b"<!-- </a> -->", b"<!-- <@0> -->", b"<!--a--b-->", b"<?p q?>",
             b"<?p </a>?>", b"<e/>", b"<e b='>'/>", b"<e b='</a>'/>", b"<@>", b"<@ 1>",
             b"\0", b"x\0y", b"<a >", b"</ a>", b"]]>", b"<![CDATA[x]]>"]
ATTRIBUTES = [b" k='1'", b' k="2"', b" id='7'", b" k = 'v'"]
ODD_ATTRIBUTES = [b" k='>'", b" k='</a>'", b" k='<@1>'", b"\tk='t'", b"k='glued'",
                  b" k='a\nb'", b" k='/'", b" k='x\0y'"]


class Generator:
    """Markup-heavy documents with many repeated subtrees, a few faults in them."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        self.kept = []  # subtrees written before, to be repeated
        self.odds = 0.0  # how often a piece is an odd one, set for each document

    def text(self):
        pieces = []
        for _ in range(self.random.randint(0, 3)):
            if self.random.random() < self.odds:
                pieces.append(self.random.choice(ODD_TEXTS))
            else:
                pieces.append(self.random.choice(WORDS))
        return b"".join(pieces)

    def start_tag(self, name):
        attributes = b""
        for _ in range(self.random.choice([0, 0, 0, 1, 1, 2])):
            odd = self.random.random() < self.odds
            attributes += self.random.choice(ODD_ATTRIBUTES if odd else ATTRIBUTES)
        return b"<" + name + attributes + b">"

    def element(self, depth):
        if self.kept and self.random.random() < 0.35:
            return self.random.choice(self.kept)
        name = self.random.choice(NAMES)
        parts = [self.start_tag(name)]
        for _ in range(self.random.randint(0, 3 if depth < 4 else 0)):
            parts.append(self.text())
            parts.append(self.element(depth + 1))
        parts.append(self.text())
        roll = self.random.random()
        if roll < self.odds * 0.5:
            parts.append(b"</" + self.random.choice(NAMES) + b">")  # mismatched
        elif roll < self.odds * 0.8:
            parts.append(b"</" + name + b" k='1'>")  # attributes on the end tag
        elif roll < self.odds:
            pass  # left open
        else:
            parts.append(b"</" + name + b">")
        element = b"".join(parts)
        if len(element) < 400:
            self.kept.append(element)
        return element

    def document(self):
        self.odds = self.random.choice([0.0, 0.0, 0.01, 0.03, 0.1])
        self.kept = self.kept[-50:]
        parts = []
        if self.random.random() < 0.3:
            parts.append(b"<?xml version='1.0'?>\n")
        for _ in range(self.random.randint(1, 6)):
            parts.append(self.element(0))
            parts.append(self.text())
        if self.random.random() < self.odds:
            parts.append(b"</" + self.random.choice(NAMES) + b">")  # nothing open
        return b"".join(parts)


settings = {}


def run(program, args):
    done = subprocess.run([program] + args, stdin=subprocess.DEVNULL, capture_output=True)
    return done.returncode, done.stderr


def judge(case):
    """Gives (input, problems)."""
    document = case
    problems = []
    with tempfile.TemporaryDirectory(prefix="vorn-differential-") as work:
        source = os.path.join(work, "d.xml")
        transformed_path = os.path.join(work, "d.vnt")
        restored_path = os.path.join(work, "d.out")
        with open(source, "wb") as stream:
            stream.write(document)
        status, err = run(settings["vorn"], [source, transformed_path])
        if status != 1:
            problems.append(f"vorn ended with status {status}")
        report = vorn_reports.read_vorn_errors(err)
        problems += [p.decode("latin-1") for p in report.problems]
        if report.markers:
            problems.append("vorn reported a marker token; the generator makes none")
        carried, loss_problems = vorn_reports.carried_document(document, report)
        problems += loss_problems
        with open(transformed_path, "rb") as stream:
            transformed = stream.read()
        status, err = run(settings["unvorn"], [transformed_path, restored_path])
        if status != 1:
            problems.append(f"unvorn ended with status {status}")
        problems += [p.decode("latin-1") for p in vorn_reports.read_unvorn_errors(err)]
        with open(restored_path, "rb") as stream:
            restored = stream.read()
    restored_ok = restored == carried
    verdict = vorn_check.check(carried, transformed)
    if not restored_ok:
        problems.append(f"restored {restored!r} instead of {carried!r}; transformed "
                        f"{transformed!r}")
    if not verdict.ok:
        problems.append(f"checker: {verdict.problem}; transformed {transformed!r}")
    if restored_ok != verdict.ok:
        problems.append("the checker and the round trip disagree")
    return document, problems, verdict.references


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorn", required=True)
    parser.add_argument("--unvorn", required=True)
    parser.add_argument("--documents", type=int, default=400)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    arguments = parser.parse_args()
    settings.update(vorn=arguments.vorn, unvorn=arguments.unvorn)

    generator = Generator(arguments.seed)
    cases = TRICKY + [generator.document() for _ in range(arguments.documents)]
    failures = []
    references = 0
    with multiprocessing.Pool(arguments.jobs) as pool:
        for document, problems, count in pool.imap(judge, cases, chunksize=8):
            references += count
            if problems:
                failures.append((document, problems))
    print(f"{len(cases)} inputs ({len(TRICKY)} tricky, {arguments.documents} generated "
          f"with seed {arguments.seed}), {references} back-references checked")
    for document, problems in failures[:20]:
        print(f"FAILED {document[:300]!r}:", file=sys.stderr)
        for problem in problems[:4]:
            print(f"  {problem[:600]}", file=sys.stderr)
    if failures:
        print(f"{len(failures)} of {len(cases)} inputs failed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
