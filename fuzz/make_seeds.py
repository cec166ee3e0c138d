#!/usr/bin/python3
"""Writes a small seed corpus for plist_fuzzer into the given folder, with
Python's plistlib (an independent writer) in both formats."""
import datetime
import os
import plistlib
import sys

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)

tile = {
    "GUID": 4294967295,
    "tile-data": {
        "file-label": "Caf\u00e9 \u65e5\u672c",
        "file-data": {"_CFURLString": "file:///Applications/Editor.app/", "_CFURLStringType": 15},
        "file-type": 41,
        "file-mod-date": 3600000000,
        "book": bytes(range(64)),
        "dock-extra": False,
    },
    "tile-type": "file-tile",
}
values = {
    "dock": {"persistent-apps": [tile, {"tile-data": {"file-label": ""}, "tile-type": "spacer-tile"}],
             "persistent-others": [], "tilesize": 48.0, "version": 1},
    "numbers": [0, -1, 255, 65536, 2**32, 2**63 - 1, -2**63, 2**64 - 1, 0.1, -0.0, float("inf")],
    "dates": [datetime.datetime(2001, 1, 1), datetime.datetime(1970, 1, 1), datetime.datetime(9999, 12, 31)],
    "strings": ["", "ascii", "\U0001F600", "a\r\nb", "<&>", "x" * 40],
    "nested": [[[[{"k": [{}]}]]]],
}
for name, value in values.items():
    for fmt, ext in ((plistlib.FMT_BINARY, "bin"), (plistlib.FMT_XML, "xml")):
        with open(os.path.join(folder, f"{name}.{ext}"), "wb") as f:
            plistlib.dump(value, f, fmt=fmt, sort_keys=False)
with open(os.path.join(folder, "uids.bin"), "wb") as f:
    plistlib.dump([plistlib.UID(0), plistlib.UID(2**40), {"$top": plistlib.UID(1)}], f, fmt=plistlib.FMT_BINARY)
