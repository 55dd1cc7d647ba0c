"""What vorn and unvorn may write on standard error, line by line, and the input
bytes that vorn's loss reports say it dropped.

vorn: "!VORN!" first; then only these reports, each complete:
  - a mismatched end tag: "Error mal formado!", "<line>: <name> (inicio)",
    "<line>: <name> (cierre)";
  - an end tag with no element open: "Error mal formado!", "<line>: <name> (cierre)";
  - a marker found in the input: "Conflicto con la etiqueta <marker> - Omitida.";
  - a loss: "line <n>: ... dropped at input byte(s) <offsets>; the transformed text
    cannot carry ...", the offsets counted from 0 as ranges "a-b" or single numbers.
unvorn, restoring what vorn wrote: "!UNVORN!" alone.
"""
import re

NAME = rb"[A-Za-z0-9_:-]*"
OPEN_LINE = re.compile(rb"[0-9]+: " + NAME + rb" \(inicio\)")
CLOSE_LINE = re.compile(rb"[0-9]+: " + NAME + rb" \(cierre\)")
MARKER_LINE = re.compile(rb"Conflicto con la etiqueta (<@[0-9A-Za-z]+>) - Omitida\.")
LOSS_LINE = re.compile(
    rb"line [0-9]+: (?:[0-9]+ )?(NUL bytes?|\"<\") dropped (?:before \"@\" )?"
    rb"at input bytes? ([0-9]+(?:-[0-9]+)?(?:, [0-9]+(?:-[0-9]+)?)*); "
    rb"the transformed text cannot carry .*")


class VornReport:
    def __init__(self):
        self.problems = []  # lines that are no report vorn defines
        self.mismatches = 0  # mismatched end tags
        self.stray_end_tags = 0  # end tags with no element open
        self.markers = []  # markers dropped, in order
        self.dropped = []  # input offsets dropped, ascending
        self.nul_offsets = []
        self.angle_offsets = []


def offsets_of(ranges):
    result = []
    for piece in ranges.split(b", "):
        first, _, last = piece.partition(b"-")
        result.extend(range(int(first), int(last or first) + 1))
    return result


def read_vorn_errors(err):
    """Classifies vorn's standard error (bytes)."""
    report = VornReport()
    lines = err.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    else:
        report.problems.append(b"standard error does not end with a line end")
    if not lines or lines[0] != b"!VORN!":
        report.problems.append(b"the start marker !VORN! is not the first line")
        return report
    i = 1
    while i < len(lines):
        line = lines[i]
        if line == b"Error mal formado!":
            if i + 2 < len(lines) + 0 and OPEN_LINE.fullmatch(lines[i + 1]) \
                    and CLOSE_LINE.fullmatch(lines[i + 2]):
                report.mismatches += 1
                i += 3
                continue
            if i + 1 < len(lines) and CLOSE_LINE.fullmatch(lines[i + 1]):
                report.stray_end_tags += 1
                i += 2
                continue
            report.problems.append(b"incomplete mismatch report: " + b" | ".join(lines[i:i + 3]))
            i += 1
            continue
        marker = MARKER_LINE.fullmatch(line)
        if marker:
            report.markers.append(marker.group(1))
            i += 1
            continue
        loss = LOSS_LINE.fullmatch(line)
        if loss:
            offsets = offsets_of(loss.group(2))
            if loss.group(1).startswith(b"NUL"):
                report.nul_offsets.extend(offsets)
            else:
                report.angle_offsets.extend(offsets)
            i += 1
            continue
        report.problems.append(b"unexpected line: " + line[:200])
        i += 1
    report.dropped = sorted(report.nul_offsets + report.angle_offsets)
    return report


def carried_document(document, report):
    """The document less the bytes that the loss reports name, checking that each
    named byte is what its report says: a NUL byte, or a "<" before an "@" (with
    only NUL bytes, themselves dropped, between them). Marker tokens are not
    located here: documents with markers are checked where a tokenizer finds them.
    Gives (bytes, problems)."""
    problems = []
    dropped = set(report.dropped)
    if len(dropped) != len(report.dropped):
        problems.append("a byte is reported dropped twice")
    for offset in report.nul_offsets:
        if offset >= len(document) or document[offset] != 0:
            problems.append(f"input byte {offset} is reported as a NUL byte and is not one")
    for offset in report.angle_offsets:
        follower = offset + 1
        while follower < len(document) and document[follower] == 0 and follower in dropped:
            follower += 1
        if offset >= len(document) or document[offset] != ord("<") or \
                follower >= len(document) or document[follower] != ord("@"):
            problems.append(f"input byte {offset} is reported as a '<' before '@' and is not")
    nul_count = document.count(b"\0")
    if nul_count != len(report.nul_offsets):
        problems.append(f"the input holds {nul_count} NUL bytes and "
                        f"{len(report.nul_offsets)} are reported dropped")
    kept = bytearray()
    previous = 0
    for offset in sorted(dropped):
        kept += document[previous:offset]
        previous = offset + 1
    kept += document[previous:]
    return bytes(kept), problems


def read_unvorn_errors(err):
    """unvorn's standard error after restoring a sound transformed text."""
    if err != b"!UNVORN!\n":
        return [b"unexpected standard error: " + err[:300]]
    return []
