"""A fleet of three hosts on this machine for the collection's tests and its bench: alpha
through ansible_connection=local, beta and gamma through SSH to an sshd of our own on
127.0.0.1 (own host key, own authorized key, a free port). Each host has its own site tree
and its own HOME, so its backups land apart from the others'."""

import json
import os
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTION = os.path.dirname(HERE)
HOSTS = ('alpha', 'beta', 'gamma')
SSH_HOSTS = ('beta', 'gamma')
# The codes a test campaign removes: the first carries what a shell or a module's variable
# expansion would spoil ($HOME, ~, both quotes, a backslash); the second, read from a file, is
# not UTF-8 and spans two lines.
CODE = '<script src="http://cnt.example.net/s.js?u=$HOME&q=\'~\'">\\</script>'
CODE_FILE_BYTES = b'<iframe src="http://ad.example.net/\xc4\xe3" width="0"\n height="0"></iframe>'


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def run(argv, **kwargs):
    return subprocess.run(argv, check=True, **kwargs)


class Fleet:
    """Starts sshd and writes ansible.cfg, the inventory and the installed collection under a
    work folder; stop() ends the sshd it started."""

    def __init__(self, cli, work=None, environment=None):
        self.work = work or tempfile.mkdtemp(prefix='pagescour-fleet-')
        self.cli = os.path.abspath(cli)
        self.environment = dict(environment or {})
        self.sshd = None
        ssh = os.path.join(self.work, 'ssh')
        os.makedirs(ssh)
        for key in ('host_key', 'client_key'):
            run(['ssh-keygen', '-q', '-t', 'ed25519', '-N', '', '-C', key, '-f',
                 os.path.join(ssh, key)])
        with open(os.path.join(ssh, 'client_key.pub')) as public, \
                open(os.path.join(ssh, 'authorized_keys'), 'w') as authorized:
            authorized.write(public.read())
        self.port = free_port()
        self.user = subprocess.run(['id', '-un'], check=True, capture_output=True,
                                   text=True).stdout.strip()
        config = os.path.join(ssh, 'sshd_config')
        with open(config, 'w') as file:
            file.write('\n'.join([
                'ListenAddress 127.0.0.1', 'Port %d' % self.port,
                'HostKey %s/host_key' % ssh, 'AuthorizedKeysFile %s/authorized_keys' % ssh,
                'PidFile %s/sshd.pid' % ssh, 'PasswordAuthentication no',
                'KbdInteractiveAuthentication no', 'PubkeyAuthentication yes',
                'PermitRootLogin prohibit-password',
                # The keys lie under a temporary folder whose parents we do not own.
                'StrictModes no', 'UsePAM no', 'Subsystem sftp internal-sftp', '']))
        if os.geteuid() == 0:
            os.makedirs('/run/sshd', exist_ok=True)  # sshd's privilege separation folder
        self.sshd_log = open(os.path.join(ssh, 'sshd.log'), 'w')
        self.sshd = subprocess.Popen(['/usr/sbin/sshd', '-D', '-e', '-f', config],
                                     stdout=self.sshd_log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while True:
            try:
                socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
                break
            except OSError:
                if self.sshd.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError('sshd did not start: see %s' % self.sshd_log.name)
                time.sleep(0.1)
        with open(os.path.join(ssh, 'host_key.pub')) as public:
            key = ' '.join(public.read().split()[:2])
        with open(os.path.join(ssh, 'known_hosts'), 'w') as known:
            known.write('[127.0.0.1]:%d %s\n' % (self.port, key))
        self.ssh_options = ['-o', 'UserKnownHostsFile=%s/known_hosts' % ssh,
                            '-o', 'StrictHostKeyChecking=yes', '-o', 'IdentitiesOnly=yes',
                            '-o', 'ControlMaster=no', '-o', 'BatchMode=yes',
                            '-i', '%s/client_key' % ssh]
        self.install_collection()
        self.write_inventory()

    def install_collection(self):
        dist = os.path.join(self.work, 'dist')
        run(['ansible-galaxy', 'collection', 'build', '--force', '--output-path', dist,
             COLLECTION], stdout=subprocess.DEVNULL)
        tarball = os.path.join(dist, os.listdir(dist)[0])
        run(['ansible-galaxy', 'collection', 'install', '--offline', '--force', '-p',
             os.path.join(self.work, 'collections'), tarball], stdout=subprocess.DEVNULL)
        self.report = os.path.join(self.work, 'collections', 'ansible_collections', 'pagescour',
                                   'fleet', 'bin', 'pagescour-report')

    def host_dir(self, host):
        return os.path.join(self.work, 'hosts', host)

    def site(self, host):
        return os.path.join(self.host_dir(host), 'www')

    def home(self, host):
        return os.path.join(self.host_dir(host), 'home')

    def write_inventory(self):
        hosts = {}
        for host in HOSTS:
            os.makedirs(self.home(host), exist_ok=True)
            os.makedirs(self.site(host), exist_ok=True)
            values = {'pagescour_folders': [self.site(host)], 'pagescour_cli': self.cli,
                      'pagescour_environment': dict(self.environment, HOME=self.home(host)),
                      'ansible_python_interpreter': '/usr/bin/python3'}
            if host in SSH_HOSTS:
                values.update(ansible_host='127.0.0.1', ansible_port=self.port,
                              ansible_user=self.user, ansible_connection='ssh')
            else:
                values.update(ansible_connection='local')
            hosts[host] = values
        self.inventory = os.path.join(self.work, 'inventory.yml')
        with open(self.inventory, 'w') as file:
            json.dump({'all': {'hosts': hosts}}, file, indent=1)
        with open(os.path.join(self.work, 'iframe.txt'), 'wb') as file:
            file.write(CODE_FILE_BYTES)
        self.config = os.path.join(self.work, 'ansible.cfg')
        with open(self.config, 'w') as file:
            file.write('\n'.join([
                '[defaults]', 'inventory = %s' % self.inventory,
                'collections_path = %s' % os.path.join(self.work, 'collections'),
                'forks = 10', 'retry_files_enabled = False', 'nocows = True',
                'interpreter_python = /usr/bin/python3',
                'local_tmp = %s' % os.path.join(self.work, 'ansible-local'),
                '[ssh_connection]', 'pipelining = True',
                'ssh_args = %s' % ' '.join(self.ssh_options), '']))

    def campaign(self, results=None, **more):
        values = {'pagescour_codes': [CODE],
                  'pagescour_code_files': [os.path.join(self.work, 'iframe.txt')]}
        if results:
            values['pagescour_results_dir'] = results
        values.update(more)
        path = tempfile.mktemp(suffix='.json', dir=self.work)
        with open(path, 'w') as file:
            json.dump(values, file)
        return path

    def env(self):
        env = dict(os.environ, ANSIBLE_CONFIG=self.config, ANSIBLE_FORCE_COLOR='0',
                   ANSIBLE_NOCOLOR='1')
        return env

    def playbook(self, name, results=None, extra=(), **more):
        """Runs one of the collection's playbooks; returns (exit status, output)."""
        argv = ['ansible-playbook', name, '-e', '@' + self.campaign(results, **more)]
        argv += list(extra)
        done = subprocess.run(argv, env=self.env(), capture_output=True, text=True,
                              cwd=self.work)
        return done.returncode, done.stdout + done.stderr

    def stop(self):
        if self.sshd and self.sshd.poll() is None:
            self.sshd.terminate()
            self.sshd.wait(10)
        if self.sshd:
            self.sshd_log.close()


def recap(output):
    """The PLAY RECAP's counters by host."""
    counts = {}
    lines = output.split('PLAY RECAP')[-1].splitlines()
    for line in lines[1:]:
        parts = line.split(':', 1)
        if len(parts) != 2 or '=' not in parts[1]:
            continue
        counts[parts[0].strip()] = {k: int(v) for k, v in
                                    (item.split('=') for item in parts[1].split())}
    return counts


def recap_text(output):
    return 'PLAY RECAP' + output.split('PLAY RECAP')[-1].rstrip()
