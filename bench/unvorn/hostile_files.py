#!/usr/bin/env python3
"""Writes damaged transformed texts that stress unvorn's bounds.

  hostile_files.py doubling LEVELS PATH   an expansion of 2^LEVELS leaves: each element
                                          holds the one before it twice
  hostile_files.py chain LINKS PATH       one back-reference that leads through LINKS
                                          elements, each holding the next
  hostile_files.py cycle LINKS PATH       the same, with the last leading back to the first

Numerals are padded to six digits, so every offset is known in advance. The links are
written "<<@...>": the copy writes them as they are, and only the extraction follows
them, so the whole run is one long extraction.
"""
import sys

DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


def numeral(number):
    text = ""
    while True:
        text = DIGITS[number % 62] + text
        number //= 62
        if number == 0:
            return text.rjust(6, "0")


def doubling(levels):
    head = 9  # "<@" six digits ">"
    body = ["<a>" + "x" * 64 + "</a>"]
    size = len(body[0])
    previous = head
    for _ in range(levels):
        here = head + size
        link = "<<@" + numeral(previous) + ">"
        element = "<b>" + link + link + "</b>"
        body.append(element)
        size += len(element)
        previous = here
    return "<@" + numeral(previous) + ">" + "".join(body)


def chain(links, cycle):
    head, element = 9, 17  # "<a><<@" six digits "></a>"
    parts = ["<@" + numeral(head) + ">"]
    for link in range(links - 1):
        parts.append("<a><<@" + numeral(head + element * (link + 1)) + "></a>")
    parts.append("<a><<@" + numeral(head) + "></a>" if cycle else "<a>end</a>")
    return "".join(parts)


def main():
    kind, count, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind == "doubling":
        text = doubling(count)
    elif kind in ("chain", "cycle"):
        text = chain(count, kind == "cycle")
    else:
        sys.exit("unknown kind " + kind)
    with open(path, "wb") as out:
        out.write(text.encode("latin-1"))


if __name__ == "__main__":
    main()
