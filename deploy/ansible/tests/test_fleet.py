"""The collection on a fleet of three hosts (see fleet.py): a scan in check mode, a cleaning, a
second cleaning, a restore, a page that cannot be cleaned, the merged report in Chromium and
the install role. The steps build on each other and run in their numbered order.

Environment: PAGESCOUR_CLI (required), PAGESCOUR_DEB (the install role's package; without it
that step is skipped), PAGESCOUR_ARTIFACTS (where the report and its screenshot are kept)."""

import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import fleet

CODE = fleet.CODE.encode()
IFRAME = fleet.CODE_FILE_BYTES


def pages(host):
    """relative path: (infected bytes, cleaned bytes, code numbers, mode); None when the page
    stays as it is."""
    table = {
        'index.html': (CODE + b'<html>%s index</html>\n' % host.encode(),
                       b'<html>%s index</html>\n' % host.encode(), [1], 0o640),
        'news/sale.html': (b'<html>sale</html>' + IFRAME, b'<html>sale</html>', [2], 0o644),
        '新闻/page one.php': (CODE + b'<?php echo 1; ?>' + IFRAME + b'\n',
                            b'<?php echo 1; ?>\n', [1, 2], 0o664),
        # One occurrence only: without --every a second one would be removed by the second
        # cleaning, which then would change a page again.
        'deep/a/b/c.js': (b'var x;' + CODE + b'\n// end', b'var x;\n// end', [1], 0o644),
        'clean.htm': (b'<html>clean</html>', None, [], 0o644),
        'notes.txt': (CODE, None, [], 0o644),  # not a web page
    }
    if host == 'gamma':
        table['extra.ASP'] = (b'<%x%>' + IFRAME, b'<%x%>', [2], 0o600)
    return table


def infected(host):
    return {p for p, (_, cleaned, _, _) in pages(host).items() if cleaned is not None}


def snapshot(tree):
    state = {}
    for folder, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            with open(path, 'rb') as file:
                digest = hashlib.sha256(file.read()).hexdigest()
            state[os.path.relpath(path, tree)] = (digest, info.st_mode, info.st_uid)
    return state


def read_jsonl(path):
    with open(path, encoding='utf-8') as file:
        return [json.loads(line) for line in file if line.strip()]


def records_of(results, host):
    return [r for r in read_jsonl(os.path.join(results, host + '.jsonl')) if 'outcome' in r]


def chattr_works(probe):
    with open(probe, 'w') as file:
        file.write('x')
    done = subprocess.run(['chattr', '+i', probe], capture_output=True, text=True)
    if done.returncode != 0:
        return done.stderr.strip() or 'chattr +i failed'
    subprocess.run(['chattr', '-i', probe], check=True)
    os.unlink(probe)
    return None


def chromium(*arguments):
    profile = tempfile.mkdtemp(prefix='pagescour-chromium-')
    try:
        return subprocess.run(
            ['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
             '--no-first-run', '--disable-background-networking', '--disable-component-update',
             '--disable-sync', '--user-data-dir=' + profile] + list(arguments),
            capture_output=True, text=True, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class FleetTest(unittest.TestCase):
    fleet = None

    @classmethod
    def setUpClass(cls):
        environment = {k: os.environ[k] for k in ('ASAN_OPTIONS', 'UBSAN_OPTIONS')
                       if k in os.environ}
        cls.fleet = fleet.Fleet(os.environ['PAGESCOUR_CLI'], environment=environment)
        cls.artifacts = os.environ.get('PAGESCOUR_ARTIFACTS') or cls.fleet.work
        os.makedirs(cls.artifacts, exist_ok=True)
        cls.immutable = []
        cls.infected_state = {}
        for host in fleet.HOSTS:
            site = cls.fleet.site(host)
            for relative, (content, _, _, mode) in pages(host).items():
                path = os.path.join(site, relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'wb') as file:
                    file.write(content)
                os.chmod(path, mode)
            cls.infected_state[host] = snapshot(site)

    @classmethod
    def tearDownClass(cls):
        for path in cls.immutable:
            subprocess.run(['chattr', '-i', path])
        cls.fleet.stop()
        if not os.environ.get('PAGESCOUR_KEEP'):
            shutil.rmtree(cls.fleet.work, ignore_errors=True)

    def play(self, name, results=None, **more):
        status, output = self.fleet.playbook('pagescour.fleet.' + name, results, **more)
        print('\n--- %s\n%s' % (name, fleet.recap_text(output)))
        return status, output, fleet.recap(output)

    def results(self, name):
        path = os.path.join(self.fleet.work, 'results', name)
        os.makedirs(path)
        return path

    def assert_recap(self, counts, changed, output):
        self.assertEqual(set(counts), set(fleet.HOSTS), output)
        for host in fleet.HOSTS:
            self.assertEqual(counts[host]['failed'], 0, output)
            self.assertEqual(counts[host]['unreachable'], 0, output)
            self.assertEqual(counts[host]['changed'], changed, '%s\n%s' % (host, output))

    def assert_pages(self, host, state):
        """Every page as the given state ('infected' or 'cleaned') has it."""
        for relative, (content, cleaned, _, mode) in pages(host).items():
            path = os.path.join(self.fleet.site(host), relative)
            with open(path, 'rb') as file:
                expected = cleaned if state == 'cleaned' and cleaned is not None else content
                self.assertEqual(file.read(), expected, path)
            self.assertEqual(os.stat(path).st_mode & 0o7777, mode, path)

    def test_1_scan_in_check_mode_changes_nothing_and_lists_the_infected_pages(self):
        results = self.results('scan')
        status, output, counts = self.play('scan', results)
        self.assertEqual(status, 0, output)
        self.assert_recap(counts, 1, output)
        for host in fleet.HOSTS:
            self.assertEqual(snapshot(self.fleet.site(host)), self.infected_state[host])
            self.assertEqual(os.listdir(self.fleet.home(host)), [], 'no backup in a scan')
            records = records_of(results, host)
            site = self.fleet.site(host)
            self.assertEqual({os.path.relpath(r['path'], site) for r in records},
                             infected(host), host)
            table = pages(host)
            for record in records:
                relative = os.path.relpath(record['path'], site)
                self.assertEqual(record['outcome'], 'infected')
                self.assertEqual(record['codes'], table[relative][2], relative)
                removed = sum(length for _, length in record['removed'])
                self.assertEqual(removed, len(table[relative][0]) - len(table[relative][1]))
                self.assertIsNone(record['backup'])
        with open(os.path.join(results, 'campaign.json')) as file:
            campaign = json.load(file)
        self.assertEqual(campaign['codes'], [fleet.CODE])
        self.assertEqual([__import__('base64').b64decode(c) for c in campaign['code_files_base64']],
                         [IFRAME])

    def test_2_clean_cleans_every_host_with_backups_in_its_own_home(self):
        results = self.results('clean')
        status, output, counts = self.play('clean', results)
        self.assertEqual(status, 0, output)
        self.assert_recap(counts, 1, output)
        for host in fleet.HOSTS:
            self.assert_pages(host, 'cleaned')
            site, home = self.fleet.site(host), self.fleet.home(host)
            records = records_of(results, host)
            self.assertEqual(len(records), len(infected(host)))
            for record in records:
                self.assertEqual(record['outcome'], 'cleaned', record)
                backup = os.path.join(home, '!pagescour') + record['path'] + '.rename'
                self.assertEqual(record['backup'], backup)
                relative = os.path.relpath(record['path'], site)
                with open(backup, 'rb') as file:
                    self.assertEqual(file.read(), pages(host)[relative][0])
        self.__class__.cleaned_state = {h: snapshot(self.fleet.site(h)) for h in fleet.HOSTS}

    def test_3_clean_again_changes_nothing(self):
        status, output, counts = self.play('clean')
        self.assertEqual(status, 0, output)
        self.assert_recap(counts, 0, output)
        for host in fleet.HOSTS:
            self.assertEqual(snapshot(self.fleet.site(host)), self.cleaned_state[host])

    def test_4_restore_brings_back_the_infected_trees_then_has_nothing_to_do(self):
        results = self.results('restore')
        status, output, counts = self.play('restore', results)
        self.assertEqual(status, 0, output)
        self.assert_recap(counts, 1, output)
        for host in fleet.HOSTS:
            self.assertEqual(snapshot(self.fleet.site(host)), self.infected_state[host])
            self.assertEqual({r['outcome'] for r in records_of(results, host)}, {'restored'})
        status, output, counts = self.play('restore')
        self.assertEqual(status, 0, output)
        self.assert_recap(counts, 0, output)

    def test_5_a_page_that_cannot_be_cleaned_fails_its_host_with_the_reason(self):
        page = os.path.join(self.fleet.site('beta'), 'index.html')
        why_not = chattr_works(os.path.join(self.fleet.site('beta'), '.probe'))
        if why_not:
            self.skipTest('this file system cannot make a page immutable (%s): the failing '
                          'host is not tested' % why_not)
        subprocess.run(['chattr', '+i', page], check=True)
        self.immutable.append(page)
        results = self.results('failure')
        status, output, counts = self.play('clean', results)
        self.assertNotEqual(status, 0, output)
        self.assertEqual(counts['beta']['failed'], 1, output)
        for host in ('alpha', 'gamma'):
            self.assertEqual(counts[host]['failed'], 0, output)
            self.assert_pages(host, 'cleaned')
        with open(page, 'rb') as file:
            self.assertEqual(file.read(), pages('beta')['index.html'][0])
        failed = [r for r in records_of(results, 'beta') if r['outcome'] == 'failed']
        self.assertEqual([r['path'] for r in failed], [page])
        self.assertTrue(failed[0]['error'])
        # The task's failure names the page and the CLI's reason.
        self.assertIn('%s: %s' % (page, failed[0]['error']), output)
        cleaned = [r for r in records_of(results, 'beta') if r['outcome'] == 'cleaned']
        self.assertEqual(len(cleaned), len(infected('beta')) - 1)
        self.__class__.failure_results = results

    def test_6_report_merges_the_hosts_and_shows_the_same_totals(self):
        results = getattr(self, 'failure_results', None) or os.path.join(
            self.fleet.work, 'results', 'clean')
        jsonl = os.path.join(self.artifacts, 'fleet.jsonl')
        page = os.path.join(self.artifacts, 'fleet.html')
        subprocess.run([self.fleet.report, results, '--jsonl', jsonl, '--html', page],
                       check=True, env=dict(os.environ, LANG='zh_CN.UTF-8', LC_ALL=''))
        merged = read_jsonl(jsonl)
        self.assertEqual({r['host'] for r in merged}, set(fleet.HOSTS))
        records = [r for r in merged if 'outcome' in r]
        for host in fleet.HOSTS:
            self.assertEqual([dict(r, host=host) for r in records_of(results, host)],
                             [r for r in records if r['host'] == host])
        expected = {
            'hosts': 3,
            'infected': sum(r['outcome'] in ('infected', 'cleaned', 'failed') for r in records),
            'cleaned': sum(r['outcome'] == 'cleaned' for r in records),
            'failed': sum(r['outcome'] == 'failed' for r in records),
        }
        self.assertGreater(expected['cleaned'], 0)

        # The page as a browser builds it, after a click on the "failed" heading (twice:
        # descending) made by a script appended to a copy.
        with open(page, encoding='utf-8') as file:
            text = file.read()
        probe = os.path.join(self.artifacts, 'fleet-sorted.html')
        with open(probe, 'w', encoding='utf-8') as file:
            file.write(text.replace('</body>', (
                '<script>var th = document.querySelector(\'#hosts th[data-column="failed"]\');'
                'th.click(); var up = Array.from(document.querySelectorAll("#hosts tbody tr"))'
                '.map(function (r) { return r.cells[0].textContent; }).join(",");'
                'th.click(); document.body.dataset.sorted = up + "|" + Array.from('
                'document.querySelectorAll("#hosts tbody tr")).map(function (r) {'
                ' return r.cells[0].textContent; }).join(",");</script></body>')))
        dom = chromium('--dump-dom', 'file://' + probe)
        self.assertEqual(dom.returncode, 0, dom.stderr)
        totals = {k: int(v) for k, v in re.findall(r'data-total="(\w+)">(\d+)<', dom.stdout)}
        for key, value in expected.items():
            self.assertEqual(totals[key], value, key)
        failed_rows = {h: r['failed'] for h, r in (
            (h, {'failed': sum(1 for x in records if x['host'] == h and x['outcome'] == 'failed')})
            for h in fleet.HOSTS)}
        ascending = ','.join(sorted(fleet.HOSTS, key=lambda h: (failed_rows[h], h)))
        descending = ','.join(sorted(fleet.HOSTS, key=lambda h: (-failed_rows[h], h)))
        self.assertIn('data-sorted="%s|%s"' % (ascending, descending), dom.stdout)
        # The codes are text in the page, not elements: the only scripts are the page's own.
        self.assertEqual(re.findall(r'<script[^>]*src=', dom.stdout), [])
        self.assertIn('<pre>' + fleet.CODE.replace('&', '&amp;').replace('<', '&lt;')
                      .replace('>', '&gt;'), dom.stdout)
        for failure in [r for r in records if r['outcome'] == 'failed']:
            self.assertIn(failure['path'], dom.stdout)
        self.assertIn('失败的网页', dom.stdout)
        self.assertIn('<td>清除失败</td>', dom.stdout)
        self.assertNotIn('http', re.sub(r'<pre>.*?</pre>', '', text, flags=re.S),
                         'the page loads nothing from outside')

        screenshot = os.path.join(self.artifacts, 'fleet-report.png')
        shot = chromium('--window-size=1200,900', '--screenshot=' + screenshot, 'file://' + page)
        self.assertEqual(shot.returncode, 0, shot.stderr)
        with open(screenshot, 'rb') as file:
            self.assertEqual(file.read(8), b'\x89PNG\r\n\x1a\n')
        print('\nreport: %s\nscreenshot: %s' % (page, screenshot))

        english = os.path.join(self.fleet.work, 'fleet-en.html')
        subprocess.run([self.fleet.report, results, '--jsonl', os.devnull, '--html', english],
                       check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, LANG='C.UTF-8', LC_ALL=''))
        with open(english, encoding='utf-8') as file:
            text = file.read()
        self.assertIn('<html lang="en">', text)
        self.assertIn('Failed pages', text)

    def test_7_install_role_installs_the_package_once(self):
        deb = os.environ.get('PAGESCOUR_DEB')
        if not deb:
            self.skipTest('no PAGESCOUR_DEB given: the install role is not tested')
        if os.geteuid() != 0:
            self.skipTest('the install role needs root to install a package')
        known = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'pagescour'],
                               capture_output=True, text=True).stdout
        if 'installed' in known and 'not-installed' not in known:
            self.skipTest('pagescour is already installed on this machine: left as it is')
        play = os.path.join(self.fleet.work, 'install.yml')
        with open(play, 'w') as file:
            # One host at a time: the three hosts share this machine's dpkg.
            file.write('- hosts: all\n  serial: 1\n  gather_facts: false\n'
                       '  roles: [pagescour.fleet.install]\n')
        argv = ['ansible-playbook', play, '-e', 'pagescour_deb=' + os.path.abspath(deb),
                '-e', 'pagescour_deb_dir=' + os.path.join(self.fleet.work, 'debs')]
        try:
            first = subprocess.run(argv, env=self.fleet.env(), capture_output=True, text=True)
            print('\n--- install\n' + fleet.recap_text(first.stdout))
            self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
            version = subprocess.run(['/usr/bin/pagescour-cli', '--version'],
                                     capture_output=True, text=True)
            self.assertEqual(version.returncode, 0, version.stderr)
            second = subprocess.run(argv, env=self.fleet.env(), capture_output=True, text=True)
            print('\n--- install again\n' + fleet.recap_text(second.stdout))
            self.assertEqual(second.returncode, 0, second.stdout)
            counts = fleet.recap(second.stdout)
            self.assertEqual({h: c['changed'] for h, c in counts.items()},
                             dict.fromkeys(fleet.HOSTS, 0), second.stdout)
        finally:
            subprocess.run(['dpkg', '-r', 'pagescour'], capture_output=True)


if __name__ == '__main__':
    unittest.main(verbosity=2)
