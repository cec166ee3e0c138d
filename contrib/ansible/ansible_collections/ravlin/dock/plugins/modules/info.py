#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright the ravlin authors. Licensed under the Apache License, Version 2.0.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: info
short_description: Reads a Dock - its tiles and its layout
description:
  - Returns the tiles of a Dock (C(ravlin list -json)) and the layout that describes it
    (C(ravlin export)), which C(ravlin.dock.layout) takes back. Changes nothing.
version_added: 0.4.0
author: the ravlin authors
extends_documentation_fragment:
  - ravlin.dock.ravlin
options: {}
notes:
  - Supports check mode; it never changes anything.
  - A tile that a layout cannot describe is left out of C(layout) with a warning (ravlin's
    message); C(tiles) still lists it.
"""

EXAMPLES = r"""
- name: Read alice's Dock
  ravlin.dock.info:
    user: alice
  register: dock

- name: Her Dock as a layout, to apply elsewhere
  ansible.builtin.copy:
    content: "{{ dock.layout | to_nice_json }}"
    dest: /Library/Management/dock.json
"""

RETURN = r"""
tiles:
  description: One entry per tile, apps first, as C(ravlin list -json) gives them.
  returned: always
  type: list
  elements: dict
  sample:
    - section: apps
      position: 1
      type: file-tile
      label: Mail
      path: /Applications/Mail.app
      url: file:///Applications/Mail.app/
      bundle_identifier: com.apple.mail
layout:
  description: The Dock as a layout (C(apps), C(others), C(settings)), as C(ravlin export) gives it.
  returned: always
  type: dict
"""

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.ravlin.dock.plugins.module_utils.ravlin import COMMON_ARGS, Ravlin


def parsed(module, verb, text):
    try:
        return json.loads(text)
    except ValueError as error:
        module.fail_json(msg="ravlin %s printed no JSON: %s" % (verb, error), stdout=text)


def main():
    module = AnsibleModule(argument_spec=dict(COMMON_ARGS), supports_check_mode=True)
    ravlin = Ravlin(module)

    _, out = ravlin.run("list", ["-json"])
    tiles = parsed(module, "list", out)

    # export still prints the rest of the layout when it must leave a tile
    # out, and then exits 1 with a line for each such tile.
    cmd = ravlin.command("export", [])
    rc, out, err = module.run_command(cmd)
    if rc != 0:
        try:
            layout = json.loads(out)
        except ValueError:
            layout = None
        if rc != 1 or not isinstance(layout, dict):
            ravlin.fail(rc, out, err, cmd)
        for line in err.splitlines():
            if line.strip():
                module.warn(line)
    else:
        layout = parsed(module, "export", out)
    module.exit_json(changed=False, tiles=tiles, layout=layout)


if __name__ == "__main__":
    main()
