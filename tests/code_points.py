#!/usr/bin/env python3
"""Compares the code points that array-sort writes as <U+...>, as the program
named on the command line prints them, with those that Unicode 14.0 (Python's
unicodedata) shows as nothing, as a blank, or that act on the text around
them. Skipped (77) without Unicode 14.0, except in CI (CI=true), where that
fails."""
import os
import subprocess
import sys
import unicodedata

if unicodedata.unidata_version != "14.0.0":
    print(f"skipped: Python has Unicode {unicodedata.unidata_version}, not 14.0.0")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)

# Those whose categories say otherwise: the C1 controls, the variation
# selectors, the combining grapheme joiner, the Hangul fillers, the braille blank.
others = {*range(0x80, 0xA0), *range(0xFE00, 0xFE10), *range(0xE0100, 0xE01F0),
          0x180B, 0x180C, 0x180D, 0x180F, 0x034F, 0x115F, 0x1160, 0x3164, 0xFFA0, 0x2800}
categories = {"Cf", "Zs", "Zl", "Zp"}
expected = others | {c for c in range(0x110000)
                     if unicodedata.category(chr(c)) in categories and c != 0x20}
written = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
named = {int(line, 16) for line in written.split()}
for what, codes in (("not written as <U+...>", expected - named), ("written as <U+...>", named - expected)):
    if codes:
        print(what + ":", " ".join(f"U+{c:04X}" for c in sorted(codes)))
sys.exit(0 if named == expected else 1)
