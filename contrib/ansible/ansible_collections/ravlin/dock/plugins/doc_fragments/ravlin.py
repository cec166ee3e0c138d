# -*- coding: utf-8 -*-
# Copyright the ravlin authors. Licensed under the Apache License, Version 2.0.

# The options every module of the collection takes, documented once.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # user and executable: every module.
    DOCUMENTATION = r"""
options:
  user:
    description:
      - The account whose Dock the task is for, for a task that runs as root (C(ravlin -user)).
      - Without it ravlin acts for the account that runs the task.
    type: str
  executable:
    description:
      - The ravlin to run - a name looked up on PATH and then in C(/usr/local/bin),
        C(/opt/homebrew/bin) and C(/usr/bin), or a path.
    type: path
    default: ravlin
requirements:
  - ravlin 0.4.0 or later on the managed host
"""

    # restart: the modules that change a Dock.
    CHANGE = r"""
options:
  restart:
    description:
      - Whether the Dock is restarted around a change, so that it shows it at once; at most
        once a task.
      - With C(false) the change is written with C(-no-kill) and shows at the Dock's next start.
    type: bool
    default: true
notes:
  - A failure of ravlin fails the task with ravlin's message as C(msg) and its exit status as C(rc).
"""
