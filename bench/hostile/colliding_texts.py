#!/usr/bin/env python3
"""Writes a document of 2**k different texts that all share one value under a plain
multiply-and-shift hash of 8-byte words: each text is k pieces of 16 bytes, each piece
in one of two forms, the second flipping the top bit of its first word and, in its
second word, the two bits that undo that flip. Usage: colliding_texts.py k"""
import itertools
import sys

k = int(sys.argv[1])
plain = bytearray(b"abcdefghijklmnop")
flipped = bytearray(plain)
flipped[7] ^= 0x80
flipped[15] ^= 0x80
flipped[12] ^= 0x04
forms = (bytes(plain), bytes(flipped))
out = sys.stdout.buffer
out.write(b"<doc>\n")
for choice in itertools.product((0, 1), repeat=k):
    out.write(b"<t>" + b"".join(forms[c] for c in choice) + b"</t>\n")
out.write(b"</doc>\n")
