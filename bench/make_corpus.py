#!/usr/bin/env python3
"""Builds a website-like tree of files for the benchmarks, the same for the same seed.

    bench/make_corpus.py [DIR] [--files N] [--seed S] [--infected F] [--force]

DIR (default /tmp/pagescour-corpus) receives:
  tree/          the files to scan
  manifest.txt   the infected web pages, paths relative to tree/, one a line, byte order
  corpus.json    the code, the counts, and every spelling of a page extension present
"""

import argparse
import json
import os
import random
import shutil
import stat
import subprocess
import sys
import time

PAGE_EXTENSIONS = [".asp", ".htm", ".html", ".vbs", ".js", ".mspx", ".mhtml", ".php",
                   ".aspx", ".cgi", ".jsp", ".shtml"]
# Real sites are mostly html, php, js and asp; the rare ones still appear.
PAGE_WEIGHTS = [10, 14, 24, 2, 18, 1, 1, 16, 8, 2, 3, 1]
OTHER_EXTENSIONS = [".css", ".png", ".jpg", ".gif", ".txt", ".xml", ".json", ".pdf", ".zip",
                    ".bak", ".log", ".ico", ".svg", ".woff", ".map", ".md", ".htaccess", ""]
BINARY_EXTENSIONS = {".png", ".jpg", ".gif", ".pdf", ".zip", ".ico", ".woff"}

# The injected code. It has no border (no proper prefix equal to a suffix) and the filler
# text never holds "iframe", so an occurrence exists exactly where the generator puts one.
DEFAULT_CODE = ('<iframe src="http://cnt.example.net/s/ad.htm" width="0" height="0" '
                'frameborder="0"></iframe>')

WORDS = ("div span table tr td class style color width height border news about "
         "contact product service index home login user admin post list item page "
         "title content header footer menu nav link image banner text data value "
         "form input button submit select option label script function var return "
         "document window location href src alt width center left right top bottom "
         "2019 2020 2021 中文 网页 新闻 产品 联系 我们 首页").split()
TAGS = ["p", "div", "span", "li", "td", "h2", "a", "b", "em", "strong"]

FOLDER_WORDS = ("news about products images img css js scripts include inc admin user "
                "upload uploads static assets lib data cache tmp old bak archive 2019 "
                "2020 2021 en cn docs help forum shop cart member api template skin "
                "theme plugins modules").split()
FILE_WORDS = ("index default main list show detail view edit login logout reg search "
              "about contact news article product item page top foot head menu left "
              "right config conn common function util ajax jquery app style print").split()


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", nargs="?", default="/tmp/pagescour-corpus")
    parser.add_argument("--files", type=int, default=100_000)
    parser.add_argument("--seed", type=int, default=20261215)
    parser.add_argument("--infected", type=float, default=0.05,
                        help="fraction of ordinary pages that carry the code (default 0.05)")
    parser.add_argument("--code", default=DEFAULT_CODE)
    parser.add_argument("--force", action="store_true", help="replace an existing DIR")
    return parser.parse_args()


def refuse_repository_paths(path):
    """The corpus is gigabytes of generated data; it never belongs in a work tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        top = subprocess.run(["git", "-C", here, "rev-parse", "--show-toplevel"],
                             capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return
    real = os.path.realpath(path)
    top = os.path.realpath(top)
    if real == top or real.startswith(top + os.sep):
        sys.exit(f"make_corpus: {path} lies inside the repository {top}; choose /tmp or similar")


def html_pool(rng, size):
    """Filler text that looks like markup, without the code or any part of it that matters."""
    parts = []
    total = 0
    while total < size:
        tag = rng.choice(TAGS)
        words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 14)))
        line = f'<{tag} class="{rng.choice(WORDS)}">{words}</{tag}>\r\n' if rng.random() < 0.3 \
            else f"<{tag}>{words}</{tag}>\n"
        encoded = line.encode("utf-8")
        parts.append(encoded)
        total += len(encoded)
    return b"".join(parts)[:size]


class Pools:
    def __init__(self, rng, code):
        self.text = html_pool(rng, 16 << 20)
        self.binary = rng.randbytes(16 << 20)
        for pool in (self.text, self.binary):
            if code in pool:
                sys.exit("make_corpus: the filler holds the code; choose another seed or code")
        self.text_view = memoryview(self.text)
        self.binary_view = memoryview(self.binary)

    def slice(self, rng, size, binary=False):
        view = self.binary_view if binary else self.text_view
        start = rng.randrange(0, len(view) - size)
        return view[start:start + size]


def pick_size(rng):
    roll = rng.random()
    if roll < 0.0005:
        return rng.randint(2 << 20, 8 << 20)   # a few big generated pages or archives
    if roll < 0.004:
        return rng.randint(100 << 10, 1 << 20)
    if roll < 0.03:
        return rng.randint(0, 1023)
    return rng.randint(1 << 10, 40 << 10)


def make_folders(rng, count):
    folders = [""]
    depths = [0]
    used = set()
    while len(folders) < count:
        parent_index = rng.randrange(len(folders))
        if depths[parent_index] >= 7:
            continue
        name = rng.choice(FOLDER_WORDS)
        if rng.random() < 0.6:
            name += str(rng.randint(1, 99))
        if rng.random() < 0.01:
            name = "." + name  # hidden folders are walked like any other
        path = os.path.join(folders[parent_index], name)
        if path in used:
            continue
        used.add(path)
        folders.append(path)
        depths.append(depths[parent_index] + 1)
    return folders


def spell_extension(rng, extension):
    roll = rng.random()
    if roll < 0.80:
        return extension
    if roll < 0.88:
        return extension.upper()
    if roll < 0.95:
        return extension[:2].upper() + extension[2:]
    return "".join(c.upper() if rng.random() < 0.5 else c for c in extension)


def infect(rng, filler, code):
    """The filler with the code at the start, in the middle, at the very end, or twice."""
    where = rng.choice(("start", "middle", "end", "twice"))
    if where == "start":
        return [code, filler]
    if where == "end":
        return [filler, code]
    cut = rng.randint(0, len(filler))
    if where == "middle":
        return [filler[:cut], code, filler[cut:]]
    second = rng.randint(cut, len(filler))
    return [filler[:cut], code, filler[cut:second], code, filler[second:]]


class Writer:
    def __init__(self, tree):
        self.tree = tree
        self.files = 0
        self.bytes = 0
        self.made = set()

    def write(self, relative, parts, mode=None):
        path = os.path.join(self.tree, relative)
        folder = os.path.dirname(path)
        if folder not in self.made:
            os.makedirs(folder, exist_ok=True)
            self.made.add(folder)
        with open(path, "wb") as out:
            for part in parts:
                out.write(part)
                self.bytes += len(part)
        if mode is not None:
            os.chmod(path, mode)
        self.files += 1


class Corpus:
    def __init__(self, arguments):
        self.rng = random.Random(arguments.seed)
        self.code = arguments.code.encode("utf-8")
        self.infected_fraction = arguments.infected
        self.count = arguments.files
        self.pools = Pools(self.rng, self.code)
        self.writer = None
        self.infected = []
        self.spellings = set()
        self.pages = 0
        self.page_bytes = 0
        self.non_pages_with_code = 0

    def page(self, relative, parts, infected, mode=None):
        self.writer.write(relative, parts, mode)
        self.pages += 1
        self.page_bytes += sum(len(p) for p in parts)
        self.spellings.add(os.path.splitext(relative)[1] or os.path.basename(relative))
        if infected:
            self.infected.append(relative)

    def ordinary_files(self, folders):
        rng = self.rng
        for index in range(self.count - len(EDGE_FILES)):
            folder = rng.choice(folders)
            stem = f"{rng.choice(FILE_WORDS)}{index}"
            if rng.random() < 0.01:
                stem = "." + stem
            size = pick_size(rng)
            if rng.random() < 0.6:
                extension = rng.choices(PAGE_EXTENSIONS, PAGE_WEIGHTS)[0]
                relative = os.path.join(folder, stem + spell_extension(rng, extension))
                filler = self.pools.slice(rng, size)
                if rng.random() < self.infected_fraction:
                    self.page(relative, infect(rng, filler, self.code), True)
                else:
                    self.page(relative, [filler], False)
                continue
            extension = rng.choice(OTHER_EXTENSIONS)
            relative = os.path.join(folder, stem + extension)
            filler = self.pools.slice(rng, size, binary=extension in BINARY_EXTENSIONS)
            if rng.random() < 0.02:
                self.non_pages_with_code += 1
                self.writer.write(relative, infect(rng, filler, self.code))
            else:
                self.writer.write(relative, [filler])

    def edge_files(self):
        for relative, build, infected, mode in EDGE_FILES:
            parts = build(self)
            if parts is None:
                continue
            if is_page_name(relative):
                self.page(relative, parts, infected, mode)
            else:
                self.writer.write(relative, parts, mode)
        edge = os.path.join(self.writer.tree, "edge")
        # Neither is a file to read: a link is never followed, a FIFO never opened.
        os.symlink("nul-before-code.htm", os.path.join(edge, "link-to-infected.htm"))
        os.mkfifo(os.path.join(edge, "pipe.html"))

    def build(self, tree):
        self.writer = Writer(tree)
        folders = make_folders(self.rng, max(1, self.count // 40))
        self.ordinary_files(folders)
        self.edge_files()
        self.infected.sort(key=lambda p: os.fsencode(p))


def is_page_name(relative):
    name = os.path.basename(relative)
    dot = name.rfind(".")
    return dot >= 0 and name[dot:].lower() in PAGE_EXTENSIONS


def text(corpus, size):
    return bytes(corpus.pools.text_view[:size])


def at_offset(corpus, offset, size):
    filler = text(corpus, size)
    return [filler[:offset], corpus.code, filler[offset:]]


# (path under tree/, content maker, infected, mode). Each one is a case where a careless
# scanner, or a peer tool, gives a different list.
EDGE_FILES = [
    ("edge/nul-before-code.htm",
     lambda c: [b"<html>\0\0\0binary\0", c.code, b"</html>"], True, None),
    ("edge/utf16-with-code.html",
     lambda c: [b"\xff\xfe", ("<html>" + c.code.decode() + "</html>").encode("utf-16-le")],
     False, None),
    ("edge/utf16-plain.htm",
     lambda c: [b"\xff\xfe", "<html>网页</html>".encode("utf-16-le")], False, None),
    ("edge/all-but-last-byte.php", lambda c: [text(c, 4000), c.code[:-1]], False, None),
    ("edge/upper-case-code.html", lambda c: [text(c, 3000), c.code.upper()], False, None),
    ("edge/only-code.js", lambda c: [c.code], True, None),
    ("edge/empty.asp", lambda c: [], False, None),
    ("edge/twice-adjacent.aspx", lambda c: [c.code, c.code], True, None),
    ("edge/page.html.bak", lambda c: [c.code], False, None),
    ("edge/no-extension", lambda c: [c.code], False, None),
    ("edge/ends-in-dot.htm.", lambda c: [c.code], False, None),
    ("edge/folder.js/inner.htm", lambda c: [text(c, 500), c.code], True, None),
    ("edge/.htm", lambda c: [c.code, text(c, 700)], True, None),
    ("edge/.hidden.php", lambda c: [text(c, 900), c.code], True, None),
    ("edge/read-only.shtml", lambda c: [text(c, 2000), c.code, text(c, 100)], True, 0o444),
    ("edge/temp.vir", lambda c: [b"a user's file that happens to have this name\n"], False, None),
    ("edge/首页.htm", lambda c: [text(c, 1500), c.code], True, None),
    ("edge/name with spaces.HTML", lambda c: [c.code, text(c, 1500)], True, None),
    ("edge/MiXeD.AsPx", lambda c: [text(c, 1500), c.code], True, None),
    ("edge/clean-big.mhtml", lambda c: [text(c, 6 << 20)], False, None),
    # A file read in pieces must find a code that straddles a piece boundary.
    ("edge/straddle-64k.html", lambda c: at_offset(c, (64 << 10) - 17, 200 << 10), True, None),
    ("edge/straddle-128k.html", lambda c: at_offset(c, (128 << 10) - 17, 300 << 10), True, None),
    ("edge/straddle-256k.html", lambda c: at_offset(c, (256 << 10) - 17, 600 << 10), True, None),
    ("edge/straddle-1m.html", lambda c: at_offset(c, (1 << 20) - 17, 3 << 20), True, None),
    ("edge/straddle-4m.html", lambda c: at_offset(c, (4 << 20) - 17, 5 << 20), True, None),
]


def write_outputs(directory, corpus, arguments, seconds):
    with open(os.path.join(directory, "manifest.txt"), "wb") as out:
        for path in corpus.infected:
            out.write(os.fsencode(path) + b"\n")
    info = {
        "seed": arguments.seed,
        "files": corpus.writer.files,
        "bytes": corpus.writer.bytes,
        "pages": corpus.pages,
        "page_bytes": corpus.page_bytes,
        "infected_pages": len(corpus.infected),
        "non_pages_with_code": corpus.non_pages_with_code,
        "code": corpus.code.decode("utf-8"),
        "page_extension_spellings": sorted(corpus.spellings),
        "seconds_to_make": round(seconds, 1),
    }
    with open(os.path.join(directory, "corpus.json"), "w", encoding="utf-8") as out:
        json.dump(info, out, ensure_ascii=False, indent=1)
    return info


def main():
    arguments = parse_arguments()
    directory = os.path.abspath(arguments.dir)
    refuse_repository_paths(directory)
    if os.path.exists(directory):
        if not arguments.force:
            sys.exit(f"make_corpus: {directory} exists; add --force to replace it")
        make_removable(directory)
        shutil.rmtree(directory)
    tree = os.path.join(directory, "tree")
    os.makedirs(tree)
    started = time.monotonic()
    corpus = Corpus(arguments)
    corpus.build(tree)
    info = write_outputs(directory, corpus, arguments, time.monotonic() - started)
    print(f"{directory}: {info['files']} files, {info['bytes'] / 1e9:.2f} GB, "
          f"{info['pages']} pages, {info['infected_pages']} infected, "
          f"{info['seconds_to_make']} s")


def make_removable(directory):
    """Read-only files and folders left by a repair run must not stop the clean-up."""
    for root, folders, _ in os.walk(directory):
        for name in folders:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.chmod(path, os.stat(path).st_mode | stat.S_IWUSR | stat.S_IXUSR)


if __name__ == "__main__":
    main()
