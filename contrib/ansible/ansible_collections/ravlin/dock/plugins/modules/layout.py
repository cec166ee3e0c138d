#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright the ravlin authors. Licensed under the Apache License, Version 2.0.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: layout
short_description: Brings a Dock to the layout that a playbook describes
description:
  - Runs C(ravlin apply -check) on the managed host and, when the Dock is not as the layout
    says and the task is not in check mode, C(ravlin apply). A Dock that is already there is
    neither written nor restarted, so the same play run again changes nothing.
  - The layout names whole sections (C(apps), C(others)) and settings, as a layout file for
    C(ravlin apply) does; a section that it does not name is left as it is.
version_added: 0.4.0
author: the ravlin authors
extends_documentation_fragment:
  - ravlin.dock.ravlin
  - ravlin.dock.ravlin.change
options:
  layout:
    description:
      - The layout, as the JSON of a layout file would give it (C(apps), C(others), C(settings)).
      - It is handed to ravlin on its standard input. Exactly one of C(layout) and C(src).
    type: dict
  src:
    description:
      - A layout file (JSON or a property list) on the managed host. Exactly one of C(layout) and C(src).
    type: path
  wait:
    description:
      - Seconds to wait, at most 3600, for the Dock to write its preferences first (a new
        account's Dock writes them only when it first starts). C(ravlin -wait).
    type: float
notes:
  - Supports check mode and diff mode; the diff is the dry-run output of C(ravlin apply).
"""

EXAMPLES = r"""
- name: Every account's Dock as the fleet has it
  ravlin.dock.layout:
    user: "{{ item }}"
    wait: 30
    layout:
      apps:
        - /Applications/Mail.app
        - spacer: small
        - path: /Applications/Editor.app
          label: Edit
      others:
        - path: ~/Downloads
          view: grid
          sort: added
        - url: https://intranet.example/
          label: Intranet
      settings:
        tilesize: 48
  loop: "{{ dock_accounts }}"

- name: The layout a file on the host holds, written for the next login
  ravlin.dock.layout:
    src: /Library/Management/dock.json
    user: alice
    restart: false
"""

RETURN = r"""
changed:
  description: Whether the Dock was (in check mode, would be) changed.
  returned: always
  type: bool
rc:
  description:
    - ravlin's exit status - 0 when the task succeeds (ansible takes any other status for a
      failure), ravlin's status when it fails. C(changed) tells whether C(apply -check) found
      the Dock other than the layout says (its status 2).
  returned: always
  type: int
  sample: 0
dry_run:
  description:
    - The dry-run lines of the change (C(ravlin apply -dry-run)), empty when nothing changes.
    - Each is a tile of a section that changes behind C(+ ) (new) or two spaces (kept), a
      dropped tile behind C(- ), and C(+ settings)/C(- settings) lines for the settings.
  returned: always
  type: list
  elements: str
  sample: ["+ apps\t1\tfile\tMail\t/Applications/Mail.app"]
"""

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.ravlin.dock.plugins.module_utils.ravlin import CHANGE_ARGS, Ravlin


def seconds(value):
    # ravlin takes digits with an optional fraction, never an exponent.
    if value == int(value):
        return str(int(value))
    return ("%.6f" % value).rstrip("0")


def main():
    args = dict(
        layout=dict(type="dict"),
        src=dict(type="path"),
        wait=dict(type="float"),
    )
    args.update(CHANGE_ARGS)
    module = AnsibleModule(
        argument_spec=args,
        mutually_exclusive=[("layout", "src")],
        required_one_of=[("layout", "src")],
        supports_check_mode=True,
    )
    params = module.params
    if params["wait"] is not None and params["wait"] < 0:
        module.fail_json(msg="wait must be a number of seconds, not %s" % params["wait"])

    ravlin = Ravlin(module)
    options = []
    if params["wait"] is not None:
        options += ["-wait", seconds(params["wait"])]
    data = None
    if params["layout"] is not None:
        source = "-"
        data = json.dumps(params["layout"]).encode("utf-8")
    else:
        source = params["src"]

    changed = ravlin.check("apply", options + [source], data=data)
    if changed and not module.check_mode:
        ravlin.change("apply", options + [source], params["restart"], data=data)
    ravlin.exit(changed, rc=0)


if __name__ == "__main__":
    main()
