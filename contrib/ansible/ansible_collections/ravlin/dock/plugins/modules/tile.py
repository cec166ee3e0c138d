#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright the ravlin authors. Licensed under the Apache License, Version 2.0.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: tile
short_description: Makes sure one tile is in a Dock, as asked, or that it is not
description:
  - Keeps one item (a file, folder or application, or a URL) present in a Dock or absent from
    it, without owning the rest of the layout.
  - For C(state=present) a tile of the item is added (C(ravlin add), C(ravlin link) for a URL)
    when there is none; when there is one, its label and folder view are set (C(ravlin set))
    when they differ, and it is moved (C(ravlin move)) when C(position) is given and it stands
    elsewhere. For C(state=absent) every tile of the item is removed (C(ravlin remove)).
  - Each step runs only when its C(-check) says that it would change something, and the Dock
    is restarted at most once for the task (every step but the last is written with C(-no-kill)).
version_added: 0.4.0
author: the ravlin authors
extends_documentation_fragment:
  - ravlin.dock.ravlin
  - ravlin.dock.ravlin.change
options:
  path:
    description:
      - The file, folder or application, by its absolute path on the managed host. A path that
        begins with C(~/) is taken in the home folder of C(user) (or of the account that runs the task).
      - Exactly one of C(path) and C(url).
    type: str
  url:
    description:
      - A URL with a scheme, for a url tile. Exactly one of C(path) and C(url).
    type: str
  state:
    description:
      - Whether a tile of the item is wanted.
    type: str
    choices: [present, absent]
    default: present
  label:
    description:
      - The tile's label. A new url tile is labelled with its URL when this is not given.
    type: str
  section:
    description:
      - For a URL, the section it is added to (C(others) when not given).
      - For a path, ravlin picks the section when it adds the tile (applications in C(apps), the
        rest in C(others)); this limits the tiles that are relabelled and moved to one section.
    type: str
    choices: [apps, others]
  position:
    description:
      - Where the tile stands, as ravlin's C(-position) reads it - C(beginning), C(end), a position
        from 1, C(after:LABEL) or C(before:LABEL). Without it a new tile goes at the end and a tile
        that is there stays where it is.
    type: str
  view:
    description: How a folder tile shows its items.
    type: str
    choices: [auto, fan, grid, list]
  display:
    description: Whether a folder tile shows as a stack or as a folder.
    type: str
    choices: [stack, folder]
  sort:
    description: How a folder tile sorts its items.
    type: str
    choices: [name, added, modified, created, kind]
notes:
  - Supports check mode and diff mode; the diff is the dry-run output of each step.
"""

EXAMPLES = r"""
- name: The editor first in every Dock, labelled Edit
  ravlin.dock.tile:
    path: /Applications/Editor.app
    label: Edit
    position: beginning
    user: alice

- name: Downloads as a grid sorted by date added
  ravlin.dock.tile:
    path: ~/Downloads
    view: grid
    sort: added
    user: alice

- name: The intranet beside Downloads
  ravlin.dock.tile:
    url: https://intranet.example/
    label: Intranet
    position: after:Downloads
    user: alice

- name: No old browser
  ravlin.dock.tile:
    path: /Applications/Old Browser.app
    state: absent
    user: alice
"""

RETURN = r"""
changed:
  description: Whether the Dock was (in check mode, would be) changed.
  returned: always
  type: bool
rc:
  description: ravlin's exit status - 0 when the task succeeds, ravlin's status when it fails.
  returned: always
  type: int
steps:
  description: The ravlin verbs that the task ran (in check mode, would run), in order.
  returned: always
  type: list
  elements: str
  sample: [set, move]
dry_run:
  description: The dry-run lines of each step, as C(ravlin -dry-run) prints them.
  returned: always
  type: list
  elements: str
"""

import os
import pwd

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.ravlin.dock.plugins.module_utils.ravlin import CHANGE_ARGS, Ravlin

FOLDER_OPTIONS = ("view", "display", "sort")


def expand_home(module, path):
    if not path.startswith("~/"):
        return path
    user = module.params["user"]
    try:
        home = pwd.getpwnam(user).pw_dir if user else os.path.expanduser("~")
    except KeyError:
        module.fail_json(msg='no account "%s"' % user)
    return os.path.join(home, path[2:])


def flags(params, names):
    out = []
    for name in names:
        if params[name] is not None:
            out += ["-" + name, params[name]]
    return out


def present_steps(ravlin, params, item, selection):
    """The steps that would change the Dock, each as (verb, arguments)."""
    if params["url"] is not None:
        make = ("link", flags(params, ("label", "section", "position")) + [item])
    else:
        make = ("add", flags(params, ("label", "position") + FOLDER_OPTIONS) + [item])
    if ravlin.check(*make):
        # A new tile is made with every option the task gives.
        return [make]
    steps = []
    # Relabelling and moving touch different things, so each is checked on the
    # stored Dock.
    wanted = flags(params, ("label",) + FOLDER_OPTIONS)
    if wanted and ravlin.check("set", wanted + selection):
        steps.append(("set", wanted + selection))
    if params["position"] is not None and ravlin.check("move", ["-position", params["position"]] + selection):
        steps.append(("move", ["-position", params["position"]] + selection))
    return steps


def main():
    args = dict(
        path=dict(type="str"),
        url=dict(type="str"),
        state=dict(type="str", choices=["present", "absent"], default="present"),
        label=dict(type="str"),
        section=dict(type="str", choices=["apps", "others"]),
        position=dict(type="str"),
        view=dict(type="str", choices=["auto", "fan", "grid", "list"]),
        display=dict(type="str", choices=["stack", "folder"]),
        sort=dict(type="str", choices=["name", "added", "modified", "created", "kind"]),
    )
    args.update(CHANGE_ARGS)
    module = AnsibleModule(
        argument_spec=args,
        mutually_exclusive=[("path", "url")],
        required_one_of=[("path", "url")],
        supports_check_mode=True,
    )
    params = module.params
    if params["url"] is not None and any(params[name] is not None for name in FOLDER_OPTIONS):
        module.fail_json(msg="view, display and sort apply to folders only, not to a url")
    ravlin = Ravlin(module)

    if params["url"] is not None:
        item = params["url"]
        anywhere = ["-kind", "url", item]
    else:
        item = expand_home(module, params["path"])
        anywhere = [item]
    selection = anywhere if params["section"] is None else ["-section", params["section"]] + anywhere

    if params["state"] == "absent":
        # Every tile of the item goes, in whichever section it stands.
        steps = [("remove", anywhere)] if ravlin.check("remove", anywhere) else []
    else:
        steps = present_steps(ravlin, params, item, selection)

    if not module.check_mode:
        for n, (verb, step_args) in enumerate(steps):
            last = n == len(steps) - 1
            ravlin.change(verb, step_args, params["restart"] and last)
    ravlin.exit(bool(steps), rc=0, steps=[verb for verb, _ in steps])


if __name__ == "__main__":
    main()
