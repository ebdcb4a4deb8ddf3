"""bench/compare watch: pagescour-cli --watch timed while pages are written beneath it.

latency  1,000 pages written one every 10 ms: from each writer's close to the watcher's record
         of the page, which it prints once the clean page is in place and flushed; median, p99
burst    10,000 pages written as fast as one writer can: time until every one is clean, and
         whether any was missed
idle     CPU of the watcher over 60 s of nothing written, after its scan of the corpus
rss      its peak RSS (VmHWM) watching the corpus tree
start    opening the watch on the corpus tree, its scan aside (bench/watch_start), by fanotify
         and by one inotify watch per folder, against inotifywait -r setting up the same tree

fanotify is what root gets; "inotify" runs the watcher as nobody over pages nobody owns, as
an unprivileged site user would.
"""

import os
import pwd
import signal
import statistics
import subprocess
import threading
import time

PAGES = 1000
INTERVAL = 0.010
BURST = 10_000
IDLE_SECONDS = 60
START_RUNS = 5


class Watcher:
    """pagescour-cli --watch as a child; the arrival time of every record it prints."""

    def __init__(self, cli, arguments, user=None):
        def drop():
            if user is not None:
                os.setgid(user.pw_gid)
                os.setuid(user.pw_uid)
        self.process = subprocess.Popen([cli, "--watch", "-q", *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=drop)
        self.arrivals = {}
        self.lock = threading.Lock()
        self.err = b""
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.err_reader = threading.Thread(target=self._read_err, daemon=True)
        self.err_reader.start()

    def _read(self):
        for line in self.process.stdout:
            now = time.monotonic()
            path = line.rstrip(b"\n").split(b"\t")[0].decode("utf-8", "replace")
            with self.lock:
                self.arrivals.setdefault(path, now)

    def _read_err(self):
        self.err = self.process.stderr.read()

    def records(self):
        with self.lock:
            return len(self.arrivals)

    def arrival(self, path):
        with self.lock:
            return self.arrivals.get(path)

    def wait_until(self, condition, limit=600):
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline or self.process.poll() is not None:
                return False
            time.sleep(0.005)
        return True

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat", encoding="ascii") as source:
            fields = source.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_rss_kib(self):
        with open(f"/proc/{self.process.pid}/status", encoding="ascii") as source:
            for line in source:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait()
        self.reader.join()
        self.err_reader.join()
        return status


def write_page(path, content):
    with open(path, "wb") as page:
        page.write(content)
    return time.monotonic()


def fresh_site(work, name, user):
    site = os.path.join(work, "watch", name)
    subprocess.run(["rm", "-rf", site], check=True)
    os.makedirs(site)
    os.chmod(os.path.join(work, "watch"), 0o755)
    if user is not None:
        os.chown(site, user.pw_uid, user.pw_gid)
    return site


def own_pages(site, names, user):
    """Empty pages made beforehand, owned by the watcher's user: a write keeps the owner."""
    for name in names:
        path = os.path.join(site, name)
        open(path, "wb").close()
        if user is not None:
            os.chown(path, user.pw_uid, user.pw_gid)


def start_watching(cli, code, site, user):
    watcher = Watcher(cli, ["-c", code, site], user)
    probe = os.path.join(site, "probe.htm")
    own_pages(site, ["probe.htm"], user)
    write_page(probe, b"<p>" + code.encode() + b"</p>")
    if not watcher.wait_until(lambda: watcher.arrival(probe) is not None, 120):
        raise RuntimeError(f"watcher never cleaned its probe: {watcher.err!r}")
    return watcher


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def latency(cli, code, work, user):
    site = fresh_site(work, "latency", user)
    names = [f"p{i}.htm" for i in range(PAGES)]
    own_pages(site, names, user)
    watcher = start_watching(cli, code, site, user)
    content = b"<html>" + code.encode() + b"<body>latency</body></html>"
    closed = {}
    next_write = time.monotonic()
    for name in names:
        closed[os.path.join(site, name)] = write_page(os.path.join(site, name), content)
        next_write += INTERVAL
        time.sleep(max(0.0, next_write - time.monotonic()))
    watcher.wait_until(lambda: all(watcher.arrival(p) is not None for p in closed), 120)
    status = watcher.stop()
    delays = [watcher.arrivals[p] - t for p, t in closed.items() if p in watcher.arrivals]
    clean = sum(1 for p in closed if code.encode() not in open(p, "rb").read())
    return {"median_ms": 1000 * statistics.median(delays) if delays else None,
            "p99_ms": 1000 * percentile(delays, 0.99) if delays else None,
            "recorded": len(delays), "clean": clean, "status": status}


def burst(cli, code, work, user):
    site = fresh_site(work, "burst", user)
    names = [f"b{i}.htm" for i in range(BURST)]
    own_pages(site, names, user)
    watcher = start_watching(cli, code, site, user)
    content = b"<html>" + code.encode() + b"<body>burst</body></html>"
    paths = [os.path.join(site, name) for name in names]
    start = time.monotonic()
    for path in paths:
        write_page(path, content)
    written = time.monotonic() - start
    watcher.wait_until(lambda: all(watcher.arrival(p) is not None for p in paths), 600)
    done = max((watcher.arrival(p) or 0) for p in paths) - start
    status = watcher.stop()
    clean = sum(1 for p in paths if code.encode() not in open(p, "rb").read())
    overflow = "重新扫描" in watcher.err.decode("utf-8", "replace")
    return {"written_s": written, "all_clean_s": done, "clean": clean, "status": status,
            "overflow": overflow}


def idle_and_rss(cli, code, tree, infected):
    """Watches the corpus (a dry run: the corpus stays as it is) and measures it at rest."""
    watcher = Watcher(cli, ["-n", "-c", code, tree])
    if not watcher.wait_until(lambda: watcher.records() >= infected, 600):
        raise RuntimeError(f"the watch's scan did not report the corpus: {watcher.err!r}")
    before = watcher.cpu_seconds()
    time.sleep(IDLE_SECONDS)
    used = watcher.cpu_seconds() - before
    rss = watcher.peak_rss_kib()
    watcher.stop()
    return {"idle_cpu_percent": 100 * used / IDLE_SECONDS, "peak_rss_mib": rss / 1024}


def inotifywait_established(tree):
    start = time.monotonic()
    process = subprocess.Popen(["inotifywait", "-r", "-m", "-e", "close_write,moved_to,create",
                                tree], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for line in process.stderr:
        if b"Watches established" in line:
            break
    took = time.monotonic() - start
    process.terminate()
    process.wait()
    return took


def start_times(starter, tree):
    rows = {}
    for label, how in (("fanotify", "best"), ("inotify", "per-folder")):
        times = []
        for _ in range(START_RUNS):
            out = subprocess.run([starter, how, tree], capture_output=True, text=True, check=True)
            times.append(float(out.stdout))
        rows[label] = statistics.median(times)
    rows["inotifywait -r"] = statistics.median(inotifywait_established(tree)
                                               for _ in range(START_RUNS))
    return rows


def print_watch(results, pages):
    print(f"watch: {PAGES:,} pages one every {INTERVAL * 1000:.0f} ms; burst of {BURST:,}; "
          f"idle {IDLE_SECONDS} s and start on the corpus ({pages:,} files)")
    header = f"{'watcher':<10} {'median ms':>10} {'p99 ms':>8} {'recorded':>9} {'clean':>6} " \
             f"{'burst s':>8} {'burst clean':>12} {'overflow':>9}"
    print(header)
    print("-" * len(header))
    for name, row in results["watchers"].items():
        lat, bur = row["latency"], row["burst"]
        print(f"{name:<10} {lat['median_ms']:>10.2f} {lat['p99_ms']:>8.2f} "
              f"{lat['recorded']:>9,} {lat['clean']:>6,} {bur['all_clean_s']:>8.2f} "
              f"{bur['clean']:>12,} {str(bur['overflow']):>9}")
    rest = results["rest"]
    print(f"idle CPU (fanotify, 60 s): {rest['idle_cpu_percent']:.3f} % of one core; "
          f"peak RSS watching the corpus: {rest['peak_rss_mib']:.1f} MiB")
    starts = results["start"]
    base = starts["inotifywait -r"]
    print("start of the watch: " + "; ".join(
        f"{name} {seconds * 1000:.1f} ms ({seconds / base:.2f}x inotifywait -r)"
        for name, seconds in starts.items()))


def run(cli, starter, corpus, work):
    nobody = pwd.getpwnam("nobody")
    code = corpus["code"]
    results = {"watchers": {}}
    for name, user in (("fanotify", None), ("inotify", nobody)):
        results["watchers"][name] = {"latency": latency(cli, code, work, user),
                                     "burst": burst(cli, code, work, user)}
    results["rest"] = idle_and_rss(cli, code, corpus["tree"], len(corpus["manifest"]))
    results["start"] = start_times(starter, corpus["tree"])
    print_watch(results, corpus["files"])
    return results
