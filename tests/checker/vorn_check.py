#!/usr/bin/env python3
"""An independent checker of vorn's transformed text.

Given a document and the transformed text that vorn wrote for it, it reads the
transformed text with readers of its own, written from the rules of unvorn's copy
and of its element extractor, and requires:
  - every byte outside a back-reference is the document's next byte, in order;
  - every back-reference is a canonical numeral that points strictly before the
    reference itself, at a byte that was copied from an earlier place of the
    document, and the document holds there the same bytes as the reference stands for
    (an earlier occurrence);
  - the extent that the extractor cuts out at that offset, with the back-references
    inside expanded (each again pointing strictly backwards, never into an
    extraction under way), is exactly the bytes that the reference replaced;
  - the document is used up when the transformed text ends.

The document must be the bytes vorn carried: where vorn reported a loss, the caller
removes the reported bytes first.

Usage: vorn_check.py DOCUMENT TRANSFORMED
Exit status 0 when the transformed text passes, 1 with a message when it does not,
2 on a usage error.
"""
import bisect
import re
import sys

ALPHABET = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
DIGIT_VALUE = {byte: value for value, byte in enumerate(ALPHABET)}
LARGEST_OFFSET = 0xFFFFFFFF

# A '<' that the copy reads in its resting state begins a back-reference when an '@'
# follows; of a run of '<', the copy pairs them off (a '<' right after a '<' is
# written unexamined), so only the last of an odd run is read that way.
ANGLE_RUN_THEN_AT = re.compile(rb"<+@")


class CheckFailure(Exception):
    """The transformed text breaks a rule; the message says where."""


def show(data, limit=60):
    """A short, readable rendering of bytes for messages."""
    text = repr(bytes(data[:limit]))
    return text + ("..." if len(data) > limit else "")


def numeral_value(digits, where):
    """The number of a back-reference numeral as the writer makes them: 1 to 6
    base-62 digits, no leading zero, at most 2^32 - 1."""
    if not 1 <= len(digits) <= 6:
        raise CheckFailure(f"back-reference at {where}: numeral {show(digits)} has "
                           f"{len(digits)} digits")
    value = 0
    for byte in digits:
        if byte not in DIGIT_VALUE:
            raise CheckFailure(f"back-reference at {where}: {show(digits)} is not a "
                               "base-62 numeral")
        value = value * 62 + DIGIT_VALUE[byte]
    if len(digits) > 1 and digits[0] == ord("0"):
        raise CheckFailure(f"back-reference at {where}: numeral {show(digits)} has a "
                           "leading zero")
    if value > LARGEST_OFFSET:
        raise CheckFailure(f"back-reference at {where}: numeral {show(digits)} is "
                           "beyond 32 bits")
    return value


def is_text_tag(tag):
    """Processing instructions, comments and empty-element tags belong to texts."""
    return tag.startswith(b"<?") or tag.startswith(b"<!--") or tag.endswith(b"/>")


def reader_end_tag(start_tag):
    """"</" + the start tag's bytes after "<" up to the first space or ">" + ">"."""
    name_end = len(start_tag) - 1
    space = start_tag.find(b" ", 1)
    if 0 <= space < name_end:
        name_end = space
    return b"</" + start_tag[1:name_end] + b">"


class Frame:
    """One extraction under way."""

    __slots__ = ("offset", "position", "parts", "length", "started", "end_tag")

    def __init__(self, offset):
        self.offset = offset
        self.position = offset
        self.parts = []
        self.length = 0
        self.started = False
        self.end_tag = b""

    def append(self, data):
        if data:
            self.parts.append(data)
            self.length += len(data)


class Extractor:
    """The extent at an offset of the transformed text, as unvorn's extractor cuts it
    out, with nested back-references expanded. An extraction depends only on its
    offset, so results are kept; nesting uses an explicit stack, not recursion."""

    def __init__(self, data):
        self.data = data
        self.known = {}
        self.nested_references = 0

    def extract(self, offset):
        if offset in self.known:
            return self.known[offset]
        stack = [Frame(offset)]
        under_way = {offset}
        while stack:
            frame = stack[-1]
            nested = self._run(frame)
            if nested is None:
                result = b"".join(frame.parts)
                self.known[frame.offset] = result
                stack.pop()
                under_way.discard(frame.offset)
                if stack:
                    stack[-1].append(result)
                continue
            where, target = nested
            self.nested_references += 1
            if target >= where:
                raise CheckFailure(f"back-reference at {where} (inside the extent at "
                                   f"{frame.offset}) points at {target}, not before itself")
            if target in self.known:
                frame.append(self.known[target])
            elif target in under_way:
                raise CheckFailure(f"back-reference at {where} leads back into the "
                                   f"extraction at {target}, which is under way")
            else:
                stack.append(Frame(target))
                under_way.add(target)
        return self.known[offset]

    def _run(self, frame):
        """Reads on until the extraction ends (None) or meets a back-reference inside
        its element ((its offset, its number)); the frame then resumes after it."""
        data = self.data
        size = len(data)
        position = frame.position
        while True:
            angle = data.find(b"<", position)
            if angle < 0:
                frame.append(data[position:])
                return None
            frame.append(data[position:angle])
            # A '<' right after a '<' starts the tag anew; the earlier one is dropped.
            while angle + 1 < size and data[angle + 1] == ord("<"):
                angle += 1
            if angle + 1 >= size:
                return None
            second = data[angle + 1]
            if frame.started and second == ord("@"):
                close = data.find(b">", angle + 2)
                if close < 0:
                    return None
                frame.position = close + 1
                return angle, numeral_value(data[angle + 2:close], angle)
            if second == ord(">"):
                tag_end = angle + 2
            else:
                close = data.find(b">", angle + 2)
                if close < 0:
                    return None
                tag_end = close + 1
            tag = data[angle:tag_end]
            position = tag_end
            if frame.length == 0:
                if not is_text_tag(tag):
                    frame.started = True
                    frame.end_tag = reader_end_tag(tag)
                frame.append(tag)
            elif not frame.started:
                if not is_text_tag(tag):
                    return None
                frame.append(tag)
            else:
                frame.append(tag)
                if tag == frame.end_tag:
                    return None


class Checker:
    def __init__(self, document, transformed):
        self.document = document
        self.transformed = transformed
        self.extractor = Extractor(transformed)
        self.restored = 0  # document bytes accounted for so far
        self.run_starts = []  # copied runs: offsets in the transformed text
        self.run_sources = []  # ... and where each run stands in the document
        self.run_lengths = []
        self.references = 0

    def copied(self, start, end):
        """Transformed bytes [start, end) are copied as they stand."""
        if start == end:
            return
        piece = self.transformed[start:end]
        expected = self.document[self.restored:self.restored + len(piece)]
        if piece != expected:
            at = next((i for i, (a, b) in enumerate(zip(piece, expected)) if a != b),
                      min(len(piece), len(expected)))
            raise CheckFailure(
                f"transformed byte {start + at} should be document byte "
                f"{self.restored + at}: transformed {show(piece[at:], 30)}, document "
                f"{show(expected[at:], 30)}")
        self.run_starts.append(start)
        self.run_sources.append(self.restored)
        self.run_lengths.append(len(piece))
        self.restored += len(piece)

    def source_of(self, offset):
        """The document position of a copied transformed byte, or None."""
        index = bisect.bisect_right(self.run_starts, offset) - 1
        if index < 0 or offset >= self.run_starts[index] + self.run_lengths[index]:
            return None
        return self.run_sources[index] + offset - self.run_starts[index]

    def reference(self, angle, close):
        digits = self.transformed[angle + 2:close]
        target = numeral_value(digits, angle)
        if target >= angle:
            raise CheckFailure(f"back-reference at {angle} points at {target}, not "
                               "before itself")
        source = self.source_of(target)
        if source is None:
            raise CheckFailure(f"back-reference at {angle} points at {target}, which "
                               "holds no byte copied from the document")
        expansion = self.extractor.extract(target)
        if not expansion:
            raise CheckFailure(f"back-reference at {angle} to {target} stands for "
                               "nothing")
        if b"\0" in expansion:
            raise CheckFailure(f"the extent at {target} holds a NUL byte")
        replaced = self.document[self.restored:self.restored + len(expansion)]
        if expansion != replaced:
            at = next((i for i, (a, b) in enumerate(zip(expansion, replaced)) if a != b),
                      min(len(expansion), len(replaced)))
            raise CheckFailure(
                f"back-reference at {angle} to {target} restores {len(expansion)} bytes "
                f"that differ from document bytes {self.restored}.. at {at}: "
                f"extent {show(expansion[at:], 30)}, document {show(replaced[at:], 30)}")
        if self.document[source:source + len(expansion)] != expansion:
            raise CheckFailure(f"back-reference at {angle} to {target}: the document at "
                               f"{source} holds other bytes than the extent")
        self.restored += len(expansion)
        self.references += 1

    def run(self):
        data = self.transformed
        position = 0
        while True:
            found = ANGLE_RUN_THEN_AT.search(data, position)
            if found is None:
                self.copied(position, len(data))
                break
            angles = found.end() - 1 - found.start()
            if angles % 2 == 0:
                self.copied(position, found.end())
                position = found.end()
                continue
            angle = found.end() - 2
            self.copied(position, angle)
            close = data.find(b">", angle + 2)
            if close < 0:
                raise CheckFailure(f"back-reference at {angle} has no closing '>'")
            self.reference(angle, close)
            position = close + 1
        if self.restored != len(self.document):
            raise CheckFailure(
                f"the transformed text ends with {len(self.document) - self.restored} "
                f"document bytes not restored, from {self.restored}: "
                f"{show(self.document[self.restored:], 30)}")


class Verdict:
    def __init__(self, problem, references, nested_references):
        self.problem = problem  # None when the transformed text passes
        self.references = references
        self.nested_references = nested_references

    @property
    def ok(self):
        return self.problem is None


def check(document, transformed):
    """Checks `transformed` (bytes) against `document` (bytes); gives a Verdict."""
    checker = Checker(bytes(document), bytes(transformed))
    try:
        checker.run()
    except CheckFailure as failure:
        return Verdict(str(failure), checker.references,
                       checker.extractor.nested_references)
    return Verdict(None, checker.references, checker.extractor.nested_references)


def main(argv):
    if len(argv) != 3:
        print("usage: vorn_check.py DOCUMENT TRANSFORMED", file=sys.stderr)
        return 2
    with open(argv[1], "rb") as stream:
        document = stream.read()
    with open(argv[2], "rb") as stream:
        transformed = stream.read()
    verdict = check(document, transformed)
    if not verdict.ok:
        print(f"{argv[2]}: {verdict.problem}", file=sys.stderr)
        return 1
    print(f"{argv[2]}: ok, {verdict.references} back-references, "
          f"{verdict.nested_references} nested")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
