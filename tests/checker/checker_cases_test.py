#!/usr/bin/env python3
"""The checker itself, on a table of documents and transformed texts made by hand:
sound transformed texts pass, and each kind of fault is caught with its message."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vorn_check  # noqa: E402

LIST_DOCUMENT = (b"<?xml version='1.0'?>\n<list>\n"
                 b" <item id='1'><name>pen</name><qty>2</qty></item>\n"
                 b" <item id='2'><name>pen</name><qty>2</qty></item>\n"
                 b" <item id='1'><name>pen</name><qty>2</qty></item>\n"
                 b"</list>\n")
LIST_TRANSFORMED = (b"<?xml version='1.0'?>\n<list>\n"
                    b" <item id='1'><name>pen</name><qty>2</qty></item>\n"
                    b" <item id='2'><@h><@x></item>\n"
                    b" <@U>\n"
                    b"</list><@1q>")

# (what it shows, document, transformed, None when it passes or a piece of the message)
CASES = [
    ("empty", b"", b"", None),
    ("no tags", b"hello world\n", b"hello world\n", None),
    ("the road of one document", b"<r>\n<a>x</a>\n<a>x</a>\n</r>\n",
     b"<r>\n<a>x</a>\n<@4>\n</r><@3>", None),
    ("the list of items", LIST_DOCUMENT, LIST_TRANSFORMED, None),
    ("nested references", b"<b><a>x</a><a>x</a></b><b><a>x</a><a>x</a></b>",
     b"<b><a>x</a><@3></b><@0>", None),
    ("CR LF", b"<r>\r\n<a>x</a>\r\n<a>x</a>\r\n</r>\r\n",
     b"<r>\r\n<a>x</a>\r\n<@5>\r\n</r><@3>", None),
    ("top-level reference and text reference", b"<a>x</a>\n<a>x</a>\n",
     b"<a>x</a>\n<@0><@8>", None),
    ("open element at the end", b"<r><a>x</a><a>x</a>", b"<r><a>x</a><@3>", None),
    ("a pair of '<' before '@' is copied", b"<<@5>", b"<<@5>", None),
    ("three '<' before '@': the last begins a reference", b"<a>x</a><<<a>x</a>",
     b"<a>x</a><<<@0>", None),
    ("a reference points forward", b"<a>x</a><a>x</a>", b"<@8><a>x</a>",
     "not before itself"),
    ("a reference points at itself", b"<a>x</a><a>x</a>", b"<a>x</a><@8>",
     "not before itself"),
    ("a reference to the wrong place", b"<r>\n<a>x</a>\n<a>x</a>\n</r>\n",
     b"<r>\n<a>x</a>\n<@3>\n</r><@3>", "differ from document bytes"),
    ("a numeral with a leading zero", b"<a>x</a><a>x</a>", b"<a>x</a><@00>",
     "leading zero"),
    ("a numeral with a blank", b"<a>x</a><a>x</a>", b"<a>x</a><@ 0>",
     "not a base-62 numeral"),
    ("a marker without digits", b"<a>x</a><a>x</a>", b"<a>x</a><@>", "has 0 digits"),
    ("a numeral of seven digits", b"<a>x</a><a>x</a>", b"<a>x</a><@1000000>",
     "has 7 digits"),
    ("a numeral beyond 32 bits", b"<a>x</a><a>x</a>", b"<a>x</a><@4gfFC4>",
     "beyond 32 bits"),
    ("a reference left open", b"<a>x</a><a>x</a>", b"<a>x</a><@0", "no closing"),
    ("a copied byte differs", b"abc", b"abd", "transformed byte 2"),
    ("document bytes left over", b"abc", b"ab", "1 document bytes not restored"),
    ("a byte the document lacks", b"ab", b"abc", "transformed byte 2"),
    ("a target inside a marker", b"<a>x</a><a>x</a><a>x</a>", b"<a>x</a><@0><@9>",
     "holds no byte copied"),
    ("the same name nested inside a referenced element",
     b"<a><a>x</a></a><a><a>x</a></a>", b"<a><a>x</a></a><@0>",
     "4 document bytes not restored"),
    ("an end tag with attributes", b"<a>x</a y='1'><a>x</a y='1'>",
     b"<a>x</a y='1'><@0>", "under way"),
    ("a lone '<' before a reference", b"<a>x</a>y<<a>x</a>", b"<a>x</a>y<<@0>",
     "transformed byte 11"),
    ("a reference into the extraction under way", b"<a></a><a></a>",
     b"<a><@0></a><@0>", "under way"),
    ("a nested reference that points forward", b"<a><b/></a><a><b/></a>",
     b"<a><@5></a><b/><@0>", "not before itself"),
    ("an extent that holds a NUL byte", b"a\0ba\0b", b"a\0b<@0>", "NUL byte"),
    ("an extent that is no earlier occurrence", b"<a><<b>c</b></a><a><b>c</b></a>",
     b"<a><<b>c</b></a><@0>", "holds other bytes"),
]


class CheckerCases(unittest.TestCase):
    def test_table(self):
        for what, document, transformed, problem in CASES:
            with self.subTest(what):
                verdict = vorn_check.check(document, transformed)
                if problem is None:
                    self.assertTrue(verdict.ok, verdict.problem)
                else:
                    self.assertFalse(verdict.ok, "the checker let it pass")
                    self.assertIn(problem, verdict.problem)

    def test_counts_references_at_every_depth(self):
        verdict = vorn_check.check(b"<b><a>x</a><a>x</a></b><b><a>x</a><a>x</a></b>",
                                   b"<b><a>x</a><@3></b><@0>")
        self.assertTrue(verdict.ok, verdict.problem)
        self.assertEqual(verdict.references, 2)
        self.assertEqual(verdict.nested_references, 1)

    def test_deep_nesting_needs_no_recursion(self):
        # Each element holds the previous one and a reference to it: 5,000 levels.
        transformed = bytearray(b"<e>x</e>")
        document = bytearray(b"<e>x</e>")
        previous, inner = 0, b"<e>x</e>"
        for _ in range(5000):
            offset = len(transformed)
            transformed += b"<e>" + b"<@" + encode62(previous) + b"></e>"
            inner = b"<e>" + inner + b"</e>"
            document += inner
            previous = offset
        transformed += b"<@" + encode62(previous) + b">"
        document += inner
        verdict = vorn_check.check(bytes(document), bytes(transformed))
        self.assertTrue(verdict.ok, verdict.problem)


def encode62(number):
    digits = b""
    while True:
        digits = vorn_check.ALPHABET[number % 62:number % 62 + 1] + digits
        number //= 62
        if number == 0:
            return digits


if __name__ == "__main__":
    unittest.main()
