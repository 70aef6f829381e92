#!/usr/bin/env python3
"""Turns a one-image .ico into a .cur with its hot spot at the top left.

usage: ico-to-cur.py IN.ico OUT.cur
The two formats differ only in the type word and in two fields of each
directory entry, which a cursor reads as the hot spot.
"""
import struct
import sys

data = bytearray(open(sys.argv[1], "rb").read())
reserved, kind, count = struct.unpack_from("<HHH", data, 0)
if reserved != 0 or kind != 1 or count < 1:
    sys.exit(f"ico-to-cur: {sys.argv[1]} is not an icon file")
struct.pack_into("<H", data, 2, 2)
for i in range(count):
    struct.pack_into("<HH", data, 6 + 16 * i + 4, 0, 0)
open(sys.argv[2], "wb").write(data)
