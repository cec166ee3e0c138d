/*
 * Puts a fixed Python prelude in front of a short piece of the caller's code and runs the two as
 * one program, with the sandbox's home as its first argument. The two writers go through
 * runOrThrow, since a test cannot go on without its fixture, while runDockCheck returns a failure
 * as text for the test to report. Each call starts a new interpreter, so names and values set in
 * one call are gone in the next and only the files under the home carry over. A test therefore
 * writes its files, runs the tool, then checks what is stored.
 */
#include "tests/support/dock_files.h"

#include <stdexcept>

namespace ravlin::testing {

namespace {

// The two replaced methods are private to plistlib, so a Python whose plistlib names them
// otherwise fails every call at its start. Marker 0x22 is a real of four bytes; reading one gives
// F32 and also replaces the cached object, so later references to it agree. The width then counts
// in comparisons: a tilesize stored in 64 bits is reported as "dock['tilesize']: 48.0 (float),
// expected F32(48.0) (F32)". Dates are cut toward zero, not down: 1.5 seconds before 2001 gives
// -1, where a plain // would give -2. Alias items are padded to even lengths, so one of 5 bytes
// advances by 6.
constexpr const char* kPrelude = R"PY(
import os, plistlib, struct, sys, urllib.parse, datetime

HOME = sys.argv[1]
DOCK_FILE = os.path.join(HOME, 'Library/Preferences/com.apple.dock.plist')

class F32(float):
    def __repr__(self):
        return 'F32(%r)' % float(self)

# plistlib writes every real in 64 bits and reads both widths alike; Dock
# files hold 32-bit ones, so both directions are taught to keep the width.
_write_object = plistlib._BinaryPlistWriter._write_object
def _write_object_f32(self, value):
    if type(value) is F32:
        self._object_offsets[self._getrefnum(value)] = self._fp.tell()
        self._fp.write(struct.pack('>Bf', 0x22, value))
    else:
        _write_object(self, value)
plistlib._BinaryPlistWriter._write_object = _write_object_f32

_read_object = plistlib._BinaryPlistParser._read_object
def _read_object_f32(self, ref):
    result = _read_object(self, ref)
    if type(result) is float:
        self._fp.seek(self._object_offsets[ref])
        if self._fp.read(1)[0] == 0x22:
            result = F32(result)
            self._objects[ref] = result
    return result
plistlib._BinaryPlistParser._read_object = _read_object_f32

def url(path, folder=False, host=''):
    quoted = urllib.parse.quote(os.fsencode(path), safe="/!$&'()*+,-.:=@_~")
    if folder and not quoted.endswith('/'):
        quoted += '/'
    return 'file://' + host + quoted

def book(seed):
    return b'book' + bytes([0, 2, 0, 0]) + bytes((seed * 7 + i * 13) % 256 for i in range(40))

def file_data(path, folder, host=''):
    return {'_CFURLString': url(path, folder, host), '_CFURLStringType': 15}

def app(label, path, bundle_id=None, guid=None, file_type=41, host=''):
    data = {'book': book(len(label)), 'dock-extra': False, 'file-data': file_data(path, True, host),
            'file-label': label, 'file-mod-date': 3578203487, 'file-type': file_type,
            'parent-mod-date': 3656412004}
    if bundle_id is not None:
        data['bundle-identifier'] = bundle_id
    tile = {'tile-data': data, 'tile-type': 'file-tile'}
    if guid is not None:
        tile = {'GUID': guid, **tile}
    return tile

def folder(label, path, guid, file_type=2, bundle_id=None):
    data = {'arrangement': 2, 'book': book(guid % 97), 'displayas': 0,
            'file-data': file_data(path, True), 'file-label': label,
            'file-mod-date': 127461090452, 'file-type': file_type,
            'parent-mod-date': 3656412004, 'preferreditemsize': -1, 'showas': 1}
    if bundle_id is not None:
        data['bundle-identifier'] = bundle_id
    return {'GUID': guid, 'tile-data': data, 'tile-type': 'directory-tile'}

def document(label, path, guid):
    return {'GUID': guid,
            'tile-data': {'book': book(guid % 89), 'file-data': file_data(path, False),
                          'file-label': label, 'file-mod-date': -2082844800, 'file-type': 32,
                          'parent-mod-date': 0},
            'tile-type': 'file-tile'}

def plain(label, path, guid, bundle_id=None):
    data = {'file-data': {'_CFURLString': path, '_CFURLStringType': 0}, 'file-label': label, 'file-type': 1}
    if bundle_id is not None:
        data['bundle-identifier'] = bundle_id
    return {'GUID': guid, 'tile-data': data, 'tile-type': 'file-tile'}

def spacer(small=False):
    return {'tile-data': {'file-label': ''}, 'tile-type': 'small-spacer-tile' if small else 'spacer-tile'}

def recents():
    return {'GUID': 2, 'tile-data': {'list-type': 1, 'preferreditemsize': -1, 'viewas': 0},
            'tile-type': 'recents-tile'}

def base_dock():
    A = HOME + '/Applications'
    return {
        'version': 1,
        'mod-count': 312,
        'tilesize': F32(48.0),
        'largesize': F32(77.3046875),
        'magnification': True,
        'autohide-time-modifier': 0.25,
        'orientation': 'bottom',
        'region': 'JP',
        'last-analytics-stamp': datetime.datetime(2023, 4, 5, 6, 7, 8),
        'checksum': 2 ** 63 - 5,
        'offset': -7,
        'persistent-apps': [
            app('Editor', A + '/Editor.app', 'com.example.editor', 4294967295),
            spacer(),
            app('テキストエディット', A + '/テキストエディット.app', 'com.example.textedit', 17),
            app('Café', A + '/Café.app', 'com.example.cafe', 300, host='localhost'),
            app('Mail', A + '/Mail.app', None, 65536),
            spacer(small=True),
            app('Pro\u00adgram', A + '/Program.app', 'com.example.program', 2 ** 31, file_type=1),
            plain('Terminal', A + '/Utilities/Terminal.app', 2 ** 32 - 2),
        ],
        'persistent-others': [
            folder('Downloads', HOME + '/Downloads', 1234567),
            # Carries an identifier to show that the identifier mode never
            # looks at this section.
            folder('Editor', HOME + '/Documents/Editor', 255, bundle_id='com.example.editor'),
            document('Résumé', HOME + '/Documents/Résumé.pdf', 256),
            folder('Данные', '/Volumes/Данные', 70000, file_type=18),
            spacer(),
            document('editor', HOME + '/Documents/editor.txt', 1),
            recents(),
            document('Ελληνικά', HOME + '/Έγγραφα/Ελληνικά.txt', 4294967294),
        ],
        'recent-apps': [],
        'showhidden': False,
    }

def drop(tiles, *positions):
    for p in sorted(positions, reverse=True):
        del tiles[p]

def load():
    if not os.path.exists(DOCK_FILE):
        return None
    with open(DOCK_FILE, 'rb') as f:
        return plistlib.load(f)

def write_plist(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_BINARY, sort_keys=False)

def summary(tiles):
    # Labels name tiles in a message; whole tiles would drown it.
    return [t.get('tile-data', {}).get('file-label', t.get('tile-type')) if isinstance(t, dict) else t
            for t in tiles]

def difference(a, b, where):
    if type(a) is not type(b):
        return '%s: %r (%s), expected %r (%s)' % (where, a, type(a).__name__, b, type(b).__name__)
    if isinstance(a, dict):
        if list(a) != list(b):
            return '%s: keys %r, expected %r' % (where, list(a), list(b))
        for k in a:
            d = difference(a[k], b[k], '%s[%r]' % (where, k))
            if d:
                return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return '%s: %d items %r, expected %d %r' % (where, len(a), summary(a), len(b), summary(b))
        for i, (x, y) in enumerate(zip(a, b)):
            d = difference(x, y, '%s[%d]' % (where, i))
            if d:
                return d
        return None
    if isinstance(a, float):
        return None if struct.pack('>d', a) == struct.pack('>d', b) else '%s: %r, expected %r' % (where, a, b)
    return None if a == b else '%s: %r, expected %r' % (where, a, b)

def same(actual, expected, where='dock'):
    d = difference(actual, expected, where)
    if d:
        raise SystemExit('mismatch at ' + d)

def expect(ok, message):
    if not ok:
        raise SystemExit(message)

def date_seconds(path):
    # Seconds since 2001-01-01, truncated toward zero, from the nanoseconds.
    ns = os.lstat(path).st_mtime_ns - 978307200 * 10 ** 9
    s = abs(ns) // 10 ** 9
    return s if ns >= 0 else -s

def alias_items(alias):
    items, at = {}, 58
    while at + 4 <= len(alias):
        tag, length = struct.unpack('>hH', alias[at:at + 4])
        at += 4
        if tag == -1:
            break
        items[tag] = alias[at:at + length]
        at += length + length % 2
    return items

def check_new_tile(tile, path, tile_type, apps, bundle_id=None, dock_extra=False, plain_path=False):
    expect(sorted(tile) == ['tile-data', 'tile-type'], 'tile keys %r' % sorted(tile))
    same(tile['tile-type'], tile_type, 'tile-type')
    data = tile['tile-data']
    keys = {'file-label', 'file-mod-date', 'parent-mod-date', 'file-data'}
    if apps:
        keys.add('file-type')
    if bundle_id is not None:
        keys.add('bundle-identifier')
    if dock_extra:
        keys.add('dock-extra')
    expect(set(data) == keys, 'tile-data keys %r, expected %r' % (sorted(data), sorted(keys)))
    item = path.rstrip('/')
    same(data['file-label'], os.path.splitext(os.path.basename(item))[0], 'file-label')
    same(data['file-mod-date'], date_seconds(item), 'file-mod-date')
    same(data['parent-mod-date'], date_seconds(os.path.dirname(item)), 'parent-mod-date')
    if apps:
        same(data['file-type'], 41, 'file-type')
    if bundle_id is not None:
        same(data['bundle-identifier'], bundle_id, 'bundle-identifier')
    if dock_extra:
        same(data['dock-extra'], True, 'dock-extra')
    fd = data['file-data']
    expect(sorted(fd) == ['_CFURLAliasData', '_CFURLString', '_CFURLStringType'], 'file-data keys %r' % sorted(fd))
    if plain_path:
        same(fd['_CFURLStringType'], 0, '_CFURLStringType')
        same(fd['_CFURLString'], path, '_CFURLString')
    else:
        same(fd['_CFURLStringType'], 15, '_CFURLStringType')
        parts = urllib.parse.urlsplit(fd['_CFURLString'])
        expect(parts.scheme == 'file' and parts.netloc == '' and not parts.query and not parts.fragment,
               'not a local file URL: %r' % fd['_CFURLString'])
        same(fd['_CFURLString'], url(item, os.path.isdir(item)), '_CFURLString')
        decoded = urllib.parse.unquote_to_bytes(parts.path)
        wanted = os.fsencode(item) + (b'/' if os.path.isdir(item) else b'')
        expect(decoded == wanted, 'URL %r names %r, expected %r' % (fd['_CFURLString'], decoded, wanted))
    alias = fd['_CFURLAliasData']
    expect(type(alias) is bytes, 'alias data of kind %s' % type(alias).__name__)
    size, version, kind = struct.unpack('>HHH', alias[4:10])
    expect(size == len(alias) and version == 3, 'alias header: size %d of %d, version %d' % (size, len(alias), version))
    expect(kind == (1 if os.path.isdir(item) and not os.path.islink(item) else 0), 'alias kind %d' % kind)
    items = alias_items(alias)
    name = items[14][2:].decode('utf-16-be')
    same(name, os.path.basename(item), 'alias name')
    mount, in_volume = items[19].decode(), items[18].decode()
    same(os.path.join(mount, in_volume), os.path.realpath(item), 'alias path')

def check_added(expected, section, path, tile_type, **kw):
    """The stored Dock is expected with one new tile at the end of section."""
    dock = load()
    tiles = dock[section]
    expect(len(tiles) == len(expected[section]) + 1,
           '%s holds %d tiles, expected %d and the new one' % (section, len(tiles), len(expected[section])))
    new = tiles.pop()
    same(dock, expected)
    check_new_tile(new, path, tile_type, section == 'persistent-apps', **kw)
)PY";

// The first element of args must be the home folder, because the prelude reads sys.argv[1] before
// anything else; with no args Python ends in an IndexError and this throws. Further elements reach
// the code as sys.argv[2] and on.
void runOrThrow(const std::string& code, const std::vector<std::string>& args) {
  // The prelude must come first, as the code uses its names as soon as it runs. Both travel as a
  // single -c argument, and Linux limits one argument to 128 KiB, prelude included; beyond that
  // execve fails and the status is 127 with no text.
  RunResult r = runPython(std::string(kPrelude) + code, args);
  // Python's traceback goes to standard error, so it leads the message. The text can be empty: a
  // program killed at runPython's limit of 60 seconds gives status 137, which is 128 plus signal
  // 9, and may have printed nothing.
  if (r.status != 0) throw std::runtime_error("python fixture failed: " + r.err + r.out);
}

}  // namespace

// Missing folders are made and a file already there is replaced. Keys are stored in the order the
// expression gives them, which matters because same() compares key order too. Under root the new
// file belongs to root until Sandbox::runAsUser hands the home over, which it does before each
// run.
void writeDockFile(const Sandbox& sandbox, const std::string& expression) {
  // The text is pasted in as an argument, so "base_dock()" becomes write_plist(DOCK_FILE,
  // base_dock()). It has to be a single expression: a statement is a syntax error, and a comma
  // outside brackets adds an argument that write_plist does not take. Python works the value out
  // before the file is opened for writing, so an expression may start from load() to change the
  // stored Dock, and one that raises leaves the old file as it was.
  runOrThrow("write_plist(DOCK_FILE, " + expression + ")\n", {sandbox.home()});
}

// Only the information file and the folders above it are made, so the bundle holds no executable.
// A second call for the same path overwrites the file and keeps whatever else the folder holds.
void writeBundle(const Sandbox& sandbox, const std::string& path, const std::string& infoExpression) {
  // The path travels as sys.argv[2] instead of being pasted into the code, so quotes or
  // backslashes in it need no escaping. infoExpression is pasted, under the same terms as in
  // writeDockFile.
  runOrThrow("write_plist(sys.argv[2] + '/Contents/Info.plist', " + infoExpression + ")\n",
             {sandbox.home(), path});
}

// Statements must start in the first column. The prelude ends inside the body of check_added, so
// lines indented by four spaces would join that function, which nobody calls, and the result would
// be an empty string with nothing checked.
std::string runDockCheck(const Sandbox& sandbox, const std::string& statements) {
  // This does not use runOrThrow, because a failed check is a result here, not an error. The home
  // is the only argument, so paths and other values have to be written into the statements
  // themselves.
  RunResult r = runPython(std::string(kPrelude) + statements + "\n", {sandbox.home()});
  // Success is judged by the exit status alone. What the statements print is dropped, so a check
  // has to raise, as same() and expect() do through SystemExit, to count as failed.
  if (r.status == 0) return "";
  // SystemExit with a message prints it to standard error and exits with 1, so the mismatch text
  // comes first here. The fixed text covers a program that failed in silence, such as one killed
  // at the time limit: without it the caller would get the empty string that means success.
  return r.err + r.out + (r.err.empty() && r.out.empty() ? "python check failed" : "");
}

}  // namespace ravlin::testing
