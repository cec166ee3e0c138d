#!/usr/bin/env python3
"""The Ansible collection run by the real engine.

  ansible_test.py collection SOURCE
      ansible-doc renders each module, the modules parse as Python 3.6,
      galaxy.yml carries VERSION's version and ansible-galaxy builds the
      collection's tarball.
  ansible_test.py fleet SOURCE RAVLIN STANDIN RELAUNCHER
      (root only: it makes accounts and starts sshd) the collection built,
      installed and run from the installed copy over five hosts, one of them
      reached over SSH on the loopback, each acting for an account of its own
      whose Dock is a stand-in under the relauncher.

Exits 77 (a skip for CTest) when the fleet test is not run as root.
"""

import ast
import glob
import hashlib
import json
import os
import plistlib
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
MODULES = ("layout", "tile", "info")
COLLECTION = "contrib/ansible/ansible_collections/ravlin/dock"
HOSTS = ["h1", "h2", "h3", "h4", "h5"]
SSH_HOST = "h5"
BROKEN_HOST = "h3"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return ok


def run(cmd, env=None, cwd=None, data=None):
    done = subprocess.run(cmd, env=env, cwd=cwd, input=data, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, universal_newlines=True)
    return done.returncode, done.stdout


def must(cmd, **kwargs):
    rc, out = run(cmd, **kwargs)
    if rc != 0:
        sys.exit("%s failed with status %d:\n%s" % (" ".join(cmd), rc, out))
    return out


def version_of(source):
    with open(os.path.join(source, "VERSION")) as f:
        return f.readline().strip()


def build_collection(source, out_dir, env):
    must(["ansible-galaxy", "collection", "build", "--force", "--output-path", out_dir,
          os.path.join(source, COLLECTION)], env=env)
    return os.path.join(out_dir, "ravlin-dock-%s.tar.gz" % version_of(source))


# --- what needs no root -----------------------------------------------------

def collection_test(source):
    work = tempfile.mkdtemp(prefix="ravlin-ansible-")
    try:
        env = dict(os.environ, ANSIBLE_HOME=os.path.join(work, "ansible"),
                   ANSIBLE_COLLECTIONS_PATH=os.path.join(source, "contrib/ansible"), ANSIBLE_NOCOLOR="1")
        rc, out = run(["bash", os.path.join(source, "scripts/collection_version.sh")])
        check(rc == 0, "galaxy.yml's version is VERSION's: " + out.strip())

        for module in MODULES:
            rc, out = run(["ansible-doc", "-t", "module", "ravlin.dock." + module], env=env)
            check(rc == 0 and "> RAVLIN.DOCK.%s" % module.upper() in out and "OPTIONS" in out
                  and "EXAMPLES:" in out and "RETURN VALUES:" in out,
                  "ansible-doc renders ravlin.dock.%s:\n%s" % (module, out))
        for path in glob.glob(os.path.join(source, COLLECTION, "plugins/*/*.py")):
            with open(path) as f:
                text = f.read()
            try:
                ast.parse(text, path, feature_version=(3, 6))
            except SyntaxError as error:
                check(False, "%s is not Python 3.6: %s" % (path, error))

        tarball = build_collection(source, work, env)
        check(os.path.isfile(tarball), "ansible-galaxy collection build makes " + os.path.basename(tarball))
    finally:
        shutil.rmtree(work, ignore_errors=True)


# --- the fleet --------------------------------------------------------------

def start_time(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(") ", 1)[1].split()[19]


def account_tool(cmd):
    # useradd and userdel give up at once while another holds the account
    # files' lock.
    for _ in range(200):
        rc, out = run(cmd)
        if rc not in (1, 10):
            break
        time.sleep(0.05)
    return rc, out


class Host(object):
    """A scratch account, its home with a few items to put in a Dock, and its
    Dock stand-in under the relauncher."""

    def __init__(self, name, sandbox, standin):
        self.name = name
        self.account = "ravlin-ans-%d-%s" % (os.getpid(), name)
        self.home = os.path.join(sandbox, name)
        self.record = os.path.join(self.home, "dock-standin.log")
        self.prefs = os.path.join(self.home, "Library/Preferences/com.apple.dock.plist")
        self.relauncher = None
        os.mkdir(self.home, 0o700)
        # The comment lets a later run remove the account should this one be killed.
        rc, out = account_tool(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir",
                                self.home, "--shell", "/usr/sbin/nologin", "--comment",
                                "ravlin scratch account of process %d started at %s"
                                % (os.getpid(), start_time(os.getpid())), self.account])
        if rc != 0:
            raise RuntimeError("cannot make the account %s: %s" % (self.account, out))
        entry = pwd.getpwnam(self.account)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid

        for app, identifier in (("Editor", "com.example.editor"), ("Viewer", "com.example.viewer")):
            self.write_plist("Applications/%s.app/Contents/Info.plist" % app,
                             {"CFBundleIdentifier": identifier, "CFBundleName": app})
        self.write_plist("Dock.app/Contents/Info.plist",
                         {"CFBundleIdentifier": "com.apple.dock", "CFBundleSignature": "dock",
                          "CFBundleExecutable": "Dock"})
        os.makedirs(os.path.join(self.home, "Dock.app/Contents/MacOS"))
        shutil.copy(standin, os.path.join(self.home, "Dock.app/Contents/MacOS/Dock"))
        for folder in ("Documents", "Downloads"):
            os.mkdir(os.path.join(self.home, folder))
        # An empty Dock in the binary form the system writes.
        self.write_plist("Library/Preferences/com.apple.dock.plist",
                         {"version": 1, "tilesize": 48.0, "persistent-apps": [], "persistent-others": []},
                         fmt=plistlib.FMT_BINARY)
        for root, dirs, files in os.walk(self.home):
            for entry_name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.lchown(entry_name, self.uid, self.gid)

    def write_plist(self, relative, value, fmt=plistlib.FMT_XML):
        path = os.path.join(self.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            plistlib.dump(value, f, fmt=fmt)

    def start_dock(self, relauncher):
        self.relauncher = subprocess.Popen(
            ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--init-groups",
             "env", "-i", "HOME=" + self.home, "PATH=/usr/bin:/bin",
             relauncher, os.path.join(self.home, "Dock.app/Contents/MacOS/Dock")])

    def events(self):
        try:
            with open(self.record) as f:
                return [line.split() for line in f.read().splitlines()]
        except FileNotFoundError:
            return []

    def settled(self):
        """Waits until one Dock runs, not frozen (a Dock ended by an edit is
        started again by the relauncher a moment later); gives its events.
        A Dock frozen as soon as it was seen may have been ended before it
        recorded its start."""
        for _ in range(600):
            events = self.events()
            if events and events[-1][1] == "start" and self.alive(events) == {int(events[-1][0])}:
                return events
            time.sleep(0.05)
        raise RuntimeError("the Dock of %s did not settle: %s" % (self.name, self.events()))

    @staticmethod
    def alive(events):
        """The Docks that recorded a start and no end."""
        pids = set()
        for e in events:
            if e[1] == "start":
                pids.add(int(e[0]))
            elif e[1] in ("exited", "killed"):
                pids.discard(int(e[0]))
        return pids

    def shown(self):
        """What the running Dock shows."""
        start = [e for e in self.settled() if e[1] == "start"][-1]
        return " ".join(start[2:])

    def prefs_digest(self):
        with open(self.prefs, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    def stop(self):
        if self.relauncher is not None:
            # The relauncher ends the Dock it runs.
            self.relauncher.send_signal(signal.SIGTERM)
            self.relauncher.wait()
        # A Dock that outlived its relauncher.
        for pid in self.alive(self.events()):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def remove(self):
        for _ in range(50):
            rc, _ = account_tool(["userdel", self.account])
            if rc != 8:  # a process of the account still runs
                return
            time.sleep(0.1)


def install_ravlin(ravlin, bin_dir):
    """ravlin in bin_dir, behind a wrapper that writes down each run's
    arguments; gives the file it writes them to."""
    runs = os.path.join(bin_dir, "ravlin-runs.log")
    real = os.path.join(bin_dir, "ravlin-real")
    shutil.copy(ravlin, real)
    with open(os.path.join(bin_dir, "ravlin"), "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >>%s\nexec %s "$@"\n' % (runs, real))
    os.chmod(os.path.join(bin_dir, "ravlin"), 0o755)
    return runs


def ravlin_runs(runs):
    """The arguments of each run of ravlin so far, each a list."""
    with open(runs) as f:
        return [line.split() for line in f.read().splitlines()]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Sshd(object):
    """sshd on a free loopback port that lets in only root with a key made
    for this run, and the known_hosts that holds its own host key."""

    def __init__(self, sandbox):
        self.dir = os.path.join(sandbox, "ssh")
        os.mkdir(self.dir, 0o700)
        self.key = os.path.join(self.dir, "id_ed25519")
        host_key = os.path.join(self.dir, "host_ed25519")
        for path in (self.key, host_key):
            must(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "ravlin-ansible-test", "-f", path])
        shutil.copy(self.key + ".pub", os.path.join(self.dir, "authorized_keys"))
        self.port = free_port()
        with open(host_key + ".pub") as f:
            host_public = " ".join(f.read().split()[:2])
        self.known_hosts = os.path.join(self.dir, "known_hosts")
        with open(self.known_hosts, "w") as f:
            f.write("[127.0.0.1]:%d %s\n" % (self.port, host_public))
        config = os.path.join(self.dir, "sshd_config")
        with open(config, "w") as f:
            f.write("\n".join([
                "ListenAddress 127.0.0.1:%d" % self.port,
                "HostKey " + host_key,
                "AuthorizedKeysFile " + os.path.join(self.dir, "authorized_keys"),
                "PermitRootLogin prohibit-password",
                "PasswordAuthentication no",
                "KbdInteractiveAuthentication no",
                "UsePAM no",
                "StrictModes no",
                "PidFile " + os.path.join(self.dir, "sshd.pid"),
                "Subsystem sftp internal-sftp",
                ""]))
        # Privilege separation needs this folder, which the package's service makes.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        self.process = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", config],
                                        stderr=open(os.path.join(self.dir, "sshd.log"), "w"))
        for _ in range(600):
            if self.process.poll() is not None:
                raise RuntimeError("sshd ended: " + open(os.path.join(self.dir, "sshd.log")).read())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("sshd does not answer on port %d" % self.port)

    def stop(self):
        self.process.terminate()
        self.process.wait()


RECAP = re.compile(r"^(\S+)\s+:\s+((?:\w+=\d+\s*)+)$")


def recap(output):
    """{host: {ok: N, changed: N, ...}} from the PLAY RECAP."""
    lines = output.split("PLAY RECAP", 1)[1].splitlines()[1:] if "PLAY RECAP" in output else []
    counts = {}
    for line in lines:
        match = RECAP.match(line.strip())
        if match:
            counts[match.group(1)] = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", match.group(2))}
    return counts


def failed_results(output):
    """{host: result} of each task that failed, as the default callback prints it."""
    results = {}
    for line in output.splitlines():
        match = re.match(r"^fatal: \[(\S+)\]: FAILED! => (\{.*\})$", line)
        if match:
            results[match.group(1)] = json.loads(match.group(2))
    return results


class Fleet(object):
    def __init__(self, source, sandbox, hosts, sshd, bin_dir):
        self.source = source
        self.sandbox = sandbox
        self.hosts = hosts
        self.plays = os.path.join(source, "tests/ansible")
        inventory = {"all": {"children": {"fleet": {"hosts": {}}}}}
        for host in hosts:
            entry = {"account": host.account, "ansible_python_interpreter": "/usr/bin/python3"}
            if host.name == SSH_HOST:
                # No terminal is needed, and a machine without /dev/pts (a
                # chroot, a container) has none to give.
                entry.update(ravlin=os.path.join(bin_dir, "ravlin"), ansible_ssh_use_tty=False,
                             ansible_connection="ssh", ansible_host="127.0.0.1", ansible_port=sshd.port,
                             ansible_user="root", ansible_ssh_private_key_file=sshd.key,
                             ansible_ssh_common_args="-F /dev/null -o IdentitiesOnly=yes "
                             "-o StrictHostKeyChecking=yes -o GlobalKnownHostsFile=/dev/null "
                             "-o UserKnownHostsFile=" + sshd.known_hosts)
            else:
                entry["ansible_connection"] = "local"
            inventory["all"]["children"]["fleet"]["hosts"][host.name] = entry
        self.inventory = os.path.join(sandbox, "inventory.json")
        with open(self.inventory, "w") as f:
            json.dump(inventory, f)
        controller_home = os.path.join(sandbox, "controller")
        os.mkdir(controller_home, 0o700)
        self.env = dict(os.environ, HOME=controller_home, ANSIBLE_HOME=os.path.join(controller_home, ".ansible"),
                        ANSIBLE_CONFIG=self.config(sandbox),
                        ANSIBLE_COLLECTIONS_PATH=os.path.join(sandbox, "collections"),
                        ANSIBLE_REMOTE_TEMP=os.path.join(sandbox, "remote-tmp"),
                        ANSIBLE_LOCAL_TEMP=os.path.join(controller_home, "tmp"),
                        ANSIBLE_SSH_CONTROL_PATH_DIR=os.path.join(controller_home, "cp"),
                        ANSIBLE_SSH_ARGS="-o ControlMaster=no",
                        ANSIBLE_HOST_KEY_CHECKING="True", ANSIBLE_RETRY_FILES_ENABLED="False",
                        ANSIBLE_NOCOLOR="1", ANSIBLE_FORCE_COLOR="0", ANSIBLE_STDOUT_CALLBACK="default",
                        ANSIBLE_DEPRECATION_WARNINGS="False",
                        # The modules find ravlin on the managed hosts' PATH.
                        PATH=bin_dir + ":/usr/bin:/bin:/usr/sbin:/sbin")

    @staticmethod
    def config(sandbox):
        # An empty one, so that no ansible.cfg of the machine's plays a part.
        path = os.path.join(sandbox, "ansible.cfg")
        open(path, "w").close()
        return path

    def play(self, name, *options):
        cmd = ["ansible-playbook", "-i", self.inventory, "--forks", "5"] + list(options) + [
            os.path.join(self.plays, name)]
        rc, out = run(cmd, env=self.env, cwd=self.sandbox)
        counts = recap(out)
        print("$ %s\n%s" % (" ".join(["ansible-playbook"] + list(options) + [name]), out), flush=True)
        return rc, out, counts

    def marks(self):
        """Each host's Dock events and Dock file, once its Dock has settled."""
        return {h.name: (len(h.settled()), h.prefs_digest()) for h in self.hosts}

    def since(self, host, marks):
        return host.events()[marks[host.name][0]:]


def quits(events):
    return sum(1 for e in events if e[1] == "quit")


def fleet_test(source, ravlin, standin, relauncher):
    if os.geteuid() != 0:
        print("skipped: the fleet test makes accounts and starts sshd, so it runs as root only")
        return SKIP
    for tool in ("ansible-playbook", "ansible-galaxy", "ssh", "ssh-keygen", "/usr/sbin/sshd", "setpriv"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing: bash scripts/setup.sh installs it" % tool)

    sandbox = tempfile.mkdtemp(prefix="ravlin-ansible-")
    os.chmod(sandbox, 0o755)
    hosts, sshd = [], None
    try:
        bin_dir = os.path.join(sandbox, "bin")
        os.mkdir(bin_dir, 0o755)
        shutil.copy(relauncher, bin_dir)
        runs = install_ravlin(ravlin, bin_dir)
        for name in HOSTS:
            hosts.append(Host(name, sandbox, standin))
        for host in hosts:
            host.start_dock(os.path.join(bin_dir, os.path.basename(relauncher)))
        sshd = Sshd(sandbox)
        fleet = Fleet(source, sandbox, hosts, sshd, bin_dir)

        # The plays run the collection from its installed copy.
        tarball = build_collection(source, sandbox, fleet.env)
        must(["ansible-galaxy", "collection", "install", "-p", os.path.join(sandbox, "collections"), tarball],
             env=fleet.env)
        with open(os.path.join(sandbox, "collections/ansible_collections/ravlin/dock/MANIFEST.json")) as f:
            check(json.load(f)["collection_info"]["version"] == version_of(source),
                  "the installed collection carries VERSION's version")

        layout_runs(fleet, runs)
        broken_run(fleet)
        tile_run(fleet, runs)
    finally:
        for host in hosts:
            host.stop()
        if sshd is not None:
            sshd.stop()
        for host in hosts:
            host.remove()
        shutil.rmtree(sandbox, ignore_errors=True)
    return 0


def layout_runs(fleet, runs):
    marks = fleet.marks()
    rc, out, counts = fleet.play("fleet.yml", "--check", "--diff")
    check(rc == 0, "the check run succeeds")
    for host in fleet.hosts:
        check(counts.get(host.name, {}).get("changed") == 1, "%s: the check run reports a change" % host.name)
        check(fleet.since(host, marks) == [] and host.prefs_digest() == marks[host.name][1],
              "%s: the check run touches neither the Dock nor its file" % host.name)
        editor = "+ apps\t1\tfile\tEditor\t%s/Applications/Editor.app" % host.home
        check(editor in out, "%s: --diff shows the dry-run line %r" % (host.name, editor))

    rc, out, counts = fleet.play("fleet.yml")
    check(rc == 0, "the first run succeeds")
    for host in fleet.hosts:
        check(counts.get(host.name, {}).get("changed") == 1, "%s: the first run changes the Dock" % host.name)
        check(quits(fleet.since(host, marks)) == 1, "%s: the first run restarts the Dock once: %s"
              % (host.name, fleet.since(host, marks)))
        check(host.shown() == "apps=[Editor] others=[Documents]",
              "%s: the restarted Dock shows the layout: %s" % (host.name, host.shown()))

    marks = fleet.marks()
    rc, out, counts = fleet.play("fleet.yml", "--diff")
    check(rc == 0, "the second run succeeds")
    for host in fleet.hosts:
        check(counts.get(host.name, {}).get("changed") == 0, "%s: the second run changes nothing" % host.name)
        check(fleet.since(host, marks) == [] and host.prefs_digest() == marks[host.name][1],
              "%s: the second run touches neither the Dock nor its file" % host.name)
    check("\n+ " not in out and "\n- " not in out, "the second run shows no diff")
    applies = [r for r in ravlin_runs(runs) if r[0] == "apply"]
    # Per host: a check in the check run, a check and the change in the
    # first, a check in the second.
    check(len(applies) == 20 and all("-wait" in r and r[r.index("-wait") + 1] == "2.5" for r in applies),
          "each apply waits up to 2.5 seconds: %s" % applies)


def broken_run(fleet):
    broken = [h for h in fleet.hosts if h.name == BROKEN_HOST][0]
    src = os.path.join(broken.home, "broken.json")
    with open(src, "w") as f:
        f.write('{"apps": ["~/Applications/Editor.app"], "apps_": []}\n')
    # What ravlin itself says of that file.
    rc, said = run([os.path.join(fleet.sandbox, "bin/ravlin"), "apply", "-user", broken.account, "-check", src])
    check(rc == 1 and said.count("\n") == 1, "ravlin refuses the broken layout with one line: %r" % said)

    marks = fleet.marks()
    rc, out, counts = fleet.play("broken.yml", "-e", "broken_host=%s broken_src=%s" % (BROKEN_HOST, src))
    check(rc != 0, "the play with a broken layout fails")
    result = failed_results(out).get(BROKEN_HOST, {})
    check(result.get("msg") == said.strip() and result.get("rc") == 1,
          "the broken host fails with ravlin's line and status: %s" % result)
    for host in fleet.hosts:
        stats = counts.get(host.name, {})
        if host is broken:
            check(stats.get("failed") == 1 and fleet.since(host, marks) == []
                  and host.prefs_digest() == marks[host.name][1],
                  "%s fails, its Dock untouched: %s" % (host.name, stats))
        else:
            check(stats.get("failed") == 0 and stats.get("changed") == 1 and quits(fleet.since(host, marks)) == 1
                  and host.shown() == "apps=[Editor] others=[Documents][Downloads]",
                  "%s converges beside it: %s, shows %s" % (host.name, stats, host.shown()))


def tile_run(fleet, runs):
    marks = fleet.marks()
    ran = len(ravlin_runs(runs))
    rc, out, counts = fleet.play("tile.yml")
    check(rc == 0, "the tile play succeeds")
    for host in fleet.hosts:
        # add, set, move, set and move at once, the folder's view, link,
        # remove twice: one restart each; the relabel without restart none.
        # A run that asks for a restart while the last one's Dock is still
        # being relaunched finds no Dock to quit, so the runs are counted too.
        events = fleet.since(host, marks)
        check(quits(events) == 8, "%s: one restart per changing task: %s" % (host.name, events))
        changes = [r for r in ravlin_runs(runs)[ran:]
                   if host.account in r and "-check" not in r and r[0] not in ("list", "export")]
        restarts = [r for r in changes if "-no-kill" not in r]
        check(len(changes) == 10 and len(restarts) == 8,
              "%s: ten changes, eight of them restarting the Dock: %s" % (host.name, changes))


def main(argv):
    if len(argv) == 3 and argv[1] == "collection":
        collection_test(os.path.abspath(argv[2]))
        status = 0
    elif len(argv) == 6 and argv[1] == "fleet":
        status = fleet_test(*[os.path.abspath(a) for a in argv[2:]])
    else:
        sys.exit(__doc__)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
