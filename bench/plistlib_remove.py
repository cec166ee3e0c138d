#!/usr/bin/python3
"""What a user would write instead of ravlin: remove the file and folder tiles
labelled LABEL from the Dock's preferences with Python's plistlib, keeping the
file's format, and replace the file as durably as ravlin does (a temporary
file beside it, flushed, renamed over it, the folder flushed)."""
import os
import plistlib
import sys
import tempfile

label = sys.argv[1]
path = os.path.join(os.environ["HOME"], "Library/Preferences/com.apple.dock.plist")
with open(path, "rb") as f:
    data = f.read()
fmt = plistlib.FMT_BINARY if data.startswith(b"bplist") else plistlib.FMT_XML
dock = plistlib.loads(data)
del data


def kept(tile):
    if not isinstance(tile, dict) or tile.get("tile-type") not in ("file-tile", "directory-tile"):
        return True
    tile_data = tile.get("tile-data")
    return not isinstance(tile_data, dict) or tile_data.get("file-label") != label


for section in ("persistent-apps", "persistent-others"):
    if isinstance(dock.get(section), list):
        dock[section] = [tile for tile in dock[section] if kept(tile)]

folder = os.path.dirname(path)
fd, temp = tempfile.mkstemp(dir=folder, prefix=".com.apple.dock.plist.")
try:
    with os.fdopen(fd, "wb") as f:
        plistlib.dump(dock, f, fmt=fmt, sort_keys=False)
        f.flush()
        os.fchmod(f.fileno(), os.stat(path).st_mode & 0o7777)
        os.fsync(f.fileno())
    os.replace(temp, path)
except BaseException:
    os.unlink(temp)
    raise
folder_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
os.fsync(folder_fd)
os.close(folder_fd)
