# -*- coding: utf-8 -*-
# The code files live on the controller; the CLI reads them on the host. They are copied as
# files, not passed as module arguments, because a code may hold bytes that no JSON string
# carries.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.errors import AnsibleError
from ansible.module_utils.six import string_types
from ansible.plugins.action import ActionBase


class ActionModule(ActionBase):

    TRANSFERS_FILES = True

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        args = dict(self._task.args)
        code_files = args.get('code_files') or []
        if isinstance(code_files, string_types):
            code_files = [code_files]
        try:
            if code_files:
                if self._connection._shell.tmpdir is None:
                    self._make_tmp_path()
                tmpdir = self._connection._shell.tmpdir
                remote = []
                for number, name in enumerate(code_files, start=1):
                    try:
                        local = self._find_needle('files', name)
                    except AnsibleError as error:
                        result.update(failed=True, msg='code file %s: %s' % (name, error))
                        return result
                    path = self._connection._shell.join_path(tmpdir, 'code-%d' % number)
                    self._transfer_file(local, path)
                    remote.append(path)
                self._fixup_perms2([tmpdir] + remote)
                args['code_files'] = remote
            result.update(self._execute_module(module_name='pagescour.fleet.clean',
                                               module_args=args, task_vars=task_vars))
        finally:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        return result
