#!/usr/bin/python
# -*- coding: utf-8 -*-
# pagescour.fleet.clean: runs pagescour-cli --json on the host and hands its records back.
# Every decision about a page (infected or not, what to remove, whether a restore is safe) is
# the CLI's; this module only builds the argument list and reads the JSON Lines.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: clean
short_description: Remove a campaign's injected code from web pages with pagescour-cli
description:
  - Runs C(pagescour-cli --json) on the host over the given folders (or every disk) and returns
    one record per infected or restored page, and the counts.
  - In check mode the CLI runs with C(-n): nothing changes, the records tell what would.
  - The task reports C(changed) only when a page was cleaned or restored (in check mode: would
    be), so running the same play again over cleaned pages changes nothing.
  - A page that could not be cleaned or restored, a folder or page that could not be read, or a
    usage error fails the task; the records and the CLI's reasons come with the failure.
  - Each line the CLI writes on stderr is returned as a warning.
  - C(code_files) name files on the controller; the action plugin of the same name copies them to
    the host, byte for byte, before the module runs.
version_added: "1.1.2"
options:
  folders:
    description: Folders to scan on the host. Mutually exclusive with I(all_drives).
    type: list
    elements: path
  all_drives:
    description: Scan every disk (with I(restore), every backup).
    type: bool
    default: false
  codes:
    description:
      - Codes to remove, each used byte for byte as given (quotes, C($), C(~) and all).
      - Numbered 1, 2, ... before the I(code_files), in this order.
    type: list
    elements: str
    default: []
  code_files:
    description:
      - Files on the controller each holding one code, read byte for byte (any bytes, several
        lines). Numbered after the I(codes).
    type: list
    elements: path
    default: []
  backup:
    description: Back each page up under C(~/!pagescour/) before it is cleaned (C(-b)).
    type: bool
    default: true
  every:
    description: Remove every occurrence of every code, not only the first (C(--every)).
    type: bool
    default: false
  restore:
    description: Put the backups back, undoing the cleaning that the same codes made (C(--restore)).
    type: bool
    default: false
  force:
    description: With I(restore), restore pages changed since they were cleaned too (C(--force)).
    type: bool
    default: false
  threads:
    description: Number of threads testing pages (C(-j)); the CLI's default is one per core.
    type: int
  cli:
    description: The pagescour-cli program, a name looked up in C(PATH) or a path.
    type: str
    default: pagescour-cli
attributes:
  check_mode:
    support: full
notes:
  - Backups go to the C(HOME) of the user the task runs as; set C(HOME) with the task's
    C(environment) to put them elsewhere.
author:
  - pagescour developers
'''

EXAMPLES = r'''
- name: Remove the campaign's script and iframe, with backups
  pagescour.fleet.clean:
    folders: [/srv/www]
    codes:
      - '<script src="http://cnt.example.net/s.js"></script>'
    code_files:
      - files/iframe.txt

- name: Undo it
  pagescour.fleet.clean:
    folders: [/srv/www]
    codes:
      - '<script src="http://cnt.example.net/s.js"></script>'
    code_files:
      - files/iframe.txt
    restore: true
'''

RETURN = r'''
records:
  description:
    - One record per infected or restored page, as C(pagescour-cli --json) writes them.
    - C(path) (or C(path_base64) for a name that is not UTF-8), C(outcome) (C(infected),
      C(cleaned), C(failed), C(restored), C(restore_failed), C(restorable)), C(codes) (the code
      numbers the page held), C(removed) (C([offset, length]) ranges), C(backup) (or
      C(backup_base64)) and C(error) (the reason, or null).
  returned: always
  type: list
  elements: dict
counts:
  description: The CLI's summary, C(infected), C(cleaned), C(failed) or C(restored), C(failed).
  returned: when the CLI wrote it
  type: dict
failures:
  description: The pages that failed, with their reasons.
  returned: always
  type: list
  elements: dict
notices:
  description: The CLI's lines on stderr.
  returned: always
  type: list
  elements: str
rc:
  description: The CLI's exit status.
  returned: always
  type: int
'''

import json

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_bytes, to_text

DONE = frozenset(('cleaned', 'restored'))
PENDING = frozenset(('infected', 'restorable'))
FAILED = frozenset(('failed', 'restore_failed'))
# Exit statuses the CLI gives when a signal stopped it.
STOPPED = {129: 'SIGHUP', 130: 'SIGINT', 143: 'SIGTERM'}


def command_line(module, cli):
    p = module.params
    argv = [cli, '--json', '-q']
    if p['restore']:
        argv.append('--restore')
        if p['force']:
            argv.append('--force')
    elif p['backup']:
        argv.append('-b')
    if module.check_mode:
        argv.append('-n')
    if p['every']:
        argv.append('--every')
    if p['threads'] is not None:
        argv += ['-j', str(p['threads'])]
    for code in p['codes']:
        argv += ['-c', code]
    for name in p['code_files']:
        argv += ['-f', name]
    if p['all_drives']:
        argv.append('--all-drives')
    else:
        # After "--" a folder named like an option is still a folder.
        argv.append('--')
        argv += p['folders']
    return [to_bytes(a, errors='surrogate_or_strict') for a in argv]


def read_records(stdout):
    records, counts = [], None
    for line in stdout.splitlines():
        if not line.strip():
            continue
        item = json.loads(to_text(line, errors='surrogate_or_replace'))
        if 'summary' in item:
            counts = item['summary']
        else:
            records.append(item)
    return records, counts


def page_name(record):
    return record.get('path', record.get('path_base64', '?'))


def main():
    module = AnsibleModule(
        argument_spec=dict(
            folders=dict(type='list', elements='path'),
            all_drives=dict(type='bool', default=False),
            codes=dict(type='list', elements='str', default=[], no_log=False),
            code_files=dict(type='list', elements='path', default=[]),
            backup=dict(type='bool', default=True),
            every=dict(type='bool', default=False),
            restore=dict(type='bool', default=False),
            force=dict(type='bool', default=False),
            threads=dict(type='int'),
            cli=dict(type='str', default='pagescour-cli'),
        ),
        required_one_of=[('codes', 'code_files')],
        required_by={'force': 'restore'},
        supports_check_mode=True,
    )
    # Checked here, not with mutually_exclusive: a play passes all_drives: false beside folders.
    if module.params['all_drives'] == bool(module.params['folders']):
        module.fail_json(msg='give either folders or all_drives: true')
    cli = module.params['cli']
    if '/' not in cli:
        cli = module.get_bin_path(cli, required=True)
    argv = command_line(module, cli)
    # A code such as '$HOME' or '~' must reach the CLI as written, hence no expansion; the
    # output is read as bytes because paths need not be UTF-8 (the CLI base64s those).
    rc, stdout, stderr = module.run_command(argv, expand_user_and_vars=False, encoding=None)
    notices = to_text(stderr, errors='surrogate_or_replace').splitlines()
    for notice in notices:
        module.warn(notice)
    try:
        records, counts = read_records(stdout)
    except ValueError as error:
        module.fail_json(msg='pagescour-cli wrote something that is not JSON Lines: %s' % error,
                         rc=rc, stdout=to_text(stdout, errors='surrogate_or_replace'),
                         notices=notices, records=[], failures=[])

    outcomes = set(r.get('outcome') for r in records)
    changed = bool(outcomes & (PENDING if module.check_mode else DONE))
    failures = [dict(path=page_name(r), outcome=r['outcome'], error=r.get('error'))
                for r in records if r.get('outcome') in FAILED]
    result = dict(changed=changed, rc=rc, records=records, counts=counts, failures=failures,
                  notices=notices, cmd=[to_text(a, errors='surrogate_or_replace') for a in argv])
    if rc == 0:
        module.exit_json(**result)

    if failures:
        reasons = '; '.join('%s: %s' % (f['path'], f['error']) for f in failures[:10])
        more = '' if len(failures) <= 10 else ' (and %d more)' % (len(failures) - 10)
        msg = '%d page(s) failed: %s%s' % (len(failures), reasons, more)
    elif rc in STOPPED:
        msg = 'pagescour-cli was stopped by %s' % STOPPED[rc]
    elif rc == 2:
        msg = 'pagescour-cli refused the arguments: %s' % ' '.join(notices)
    else:
        msg = 'the scan is incomplete (exit status %d): %s' % (rc, ' '.join(notices))
    module.fail_json(msg=msg, **result)


if __name__ == '__main__':
    main()
