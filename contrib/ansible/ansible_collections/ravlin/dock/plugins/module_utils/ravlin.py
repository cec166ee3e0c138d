# -*- coding: utf-8 -*-
# Finds ravlin on the managed host, runs it and reads its answer: the status
# (0 done or nothing to do, 2 a change that -check found, anything else a
# failure) and the one line it writes on standard error when it fails.
#
# Runs on the Python 3 that macOS ships (3.6 and later) with nothing but the
# standard library and ansible-core's module utilities.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

# Where the installers put ravlin when PATH does not reach it (a task run
# over SSH gets a short PATH).
SEARCH_DIRS = ["/usr/local/bin", "/opt/homebrew/bin", "/usr/bin"]

# The options every module takes, and those of the modules that change a
# Dock, as the doc fragment documents them.
COMMON_ARGS = dict(
    user=dict(type="str"),
    executable=dict(type="path", default="ravlin"),
)
CHANGE_ARGS = dict(COMMON_ARGS, restart=dict(type="bool", default=True))

# -check's answer when the Dock would change.
CHANGES = 2


def find_ravlin(module):
    """The path of ravlin, or fails the task when there is none."""
    executable = module.params["executable"]
    if os.sep in executable:
        if os.path.isfile(executable) and os.access(executable, os.X_OK):
            return executable
        module.fail_json(msg="ravlin was not found at %s" % executable)
    found = module.get_bin_path(executable, opt_dirs=SEARCH_DIRS)
    if found is None:
        module.fail_json(
            msg="%s was not found on PATH or in %s; set executable to its path"
            % (executable, ", ".join(SEARCH_DIRS))
        )
    return found


class Ravlin(object):
    """Runs ravlin for one task, as the account the task names."""

    def __init__(self, module):
        self.module = module
        self.path = find_ravlin(module)
        self.user = module.params.get("user")
        self.dry_run = []

    def command(self, verb, args):
        cmd = [self.path, verb]
        if self.user:
            cmd += ["-user", self.user]
        return cmd + list(args)

    def run(self, verb, args, data=None):
        """(status, standard output) of one run; any status but 0 and 2 fails the task."""
        cmd = self.command(verb, args)
        rc, out, err = self.module.run_command(cmd, data=data, binary_data=True)
        if rc not in (0, CHANGES):
            self.fail(rc, out, err, cmd)
        return rc, out

    def fail(self, rc, out, err, cmd):
        # ravlin says why in its first line; any usage text follows it.
        lines = [line for line in err.splitlines() if line.strip()]
        msg = lines[0] if lines else "%s exited with status %d" % (cmd[0], rc)
        self.module.fail_json(msg=msg, rc=rc, stdout=out, stderr=err, cmd=cmd, dry_run=self.dry_run)

    def check(self, verb, args, data=None):
        """True when the change would change something; its dry-run lines are kept for the diff."""
        rc, out = self.run(verb, ["-check", "-dry-run"] + list(args), data=data)
        if rc == CHANGES:
            self.dry_run.extend(out.splitlines())
        return rc == CHANGES

    def change(self, verb, args, restart, data=None):
        """Makes the change; the Dock is restarted only when restart is true."""
        rc, out = self.run(verb, ([] if restart else ["-no-kill"]) + list(args), data=data)
        if rc != 0:
            # A change run without -check answers 0 or fails.
            self.fail(rc, out, "", self.command(verb, args))
        return rc

    def diff(self):
        """The diff ansible shows under --diff: the dry-run lines as ravlin prints them."""
        if not self.dry_run:
            return {}
        return {"prepared": "\n".join(self.dry_run) + "\n"}

    def exit(self, changed, **result):
        result.setdefault("dry_run", self.dry_run)
        if changed and self.module._diff:
            result["diff"] = self.diff()
        self.module.exit_json(changed=changed, **result)
