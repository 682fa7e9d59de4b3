#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints what a Windows shortcut (.lnk) starts, one field a line: the target's path and the
working folder, so a script can check a shortcut an installer made without Windows' shell.

Usage: shortcut.py FILE.lnk"""

import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 1, 2, 4, 8, 16
IS_UNICODE = 0x80


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    # The ANSI form is in the code page of the system that made it; its ASCII reads anywhere.
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


def read(data):
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C or data[4:20] != bytes.fromhex("0114020000000000c000000000000046"):
        raise SystemExit("not a shortcut")
    flags, = struct.unpack_from("<I", data, 20)
    at = header_size
    if flags & HAS_ID_LIST:
        size, = struct.unpack_from("<H", data, at)
        at += 2 + size
    target = ""
    if flags & HAS_LINK_INFO:
        size, info_header, info_flags, _, base, _, _ = struct.unpack_from("<7I", data, at)
        if info_flags & 1:
            if info_header >= 0x24:
                base_unicode, = struct.unpack_from("<I", data, at + 28)
                target = c_string(data, at + base_unicode, True)
            else:
                target = c_string(data, at + base, False)
        at += size
    strings = {}
    wide = bool(flags & IS_UNICODE)
    for name, flag in (("name", HAS_NAME), ("relative", HAS_RELATIVE_PATH),
                       ("working", HAS_WORKING_DIR)):
        if flags & flag:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            length = count * (2 if wide else 1)
            text = data[at:at + length]
            # Wine counts the terminating null too.
            text = text.decode("utf-16-le") if wide else text.decode("latin-1")
            strings[name] = text.rstrip("\0")
            at += length
    return target, strings.get("working", "")


def main():
    target, working = read(open(sys.argv[1], "rb").read())
    print(target)
    print(working)


if __name__ == "__main__":
    main()
