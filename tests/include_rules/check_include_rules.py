#!/usr/bin/python3
"""Checks who may include what under src/.

Each third-party technology, and each Linux backend, belongs to a few folders;
an #include of it anywhere else breaks the layering (a subsystem that reaches
a backend, Qt in a Qt-free library, Qt and GLib in one file). The rules:

  backend        platform/linux/... only from platform/linux/ and app/
  subsystem-qt   no Qt in the subsystems (core, camera, landmarks, recognition,
                 security, liveness, unlock, enrollment, menubar)
  qt             Qt only in runtime/qt/, the Qt-based backends
                 (platform/linux/session/, platform/linux/update/), ui/ and app/
  glib           GLib and libsecret only in platform/linux/keyring/
  dlib           dlib only in platform/linux/vision/
  pam            PAM only in platform/linux/keyring/
  input          X11, xkbcommon and libevdev only in platform/linux/input/
  qt-and-glib    no file includes both Qt and GLib (their keywords collide)
  build-facts    the generated build_facts.h only from .cpp files, never a header

Usage: check_include_rules.py <src folder>
Prints one line per broken rule, "<file>:<line>: [<rule>] ...", and exits 1;
exits 0 when every rule holds.
"""

import re
import sys
from dataclasses import dataclass
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
HEADER_SUFFIXES = (".h", ".hpp", ".inl")

SUBSYSTEMS = ("core", "camera", "landmarks", "recognition", "security", "liveness", "unlock", "enrollment",
              "menubar")

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

QT_HEADER = re.compile(r"^(Qt\w*/|Q[A-Z]\w*$)")
GLIB_HEADER = re.compile(r"^(glib|gio|gobject|gmodule|libsecret(-\d+)?)(/|\.h$)|^glib-object\.h$")
DLIB_HEADER = re.compile(r"^dlib/")
PAM_HEADER = re.compile(r"^security/(_?pam_|openpam)|^pam_\w+\.h$")
INPUT_HEADER = re.compile(r"^(X11|xkbcommon|libevdev(-[\d.]+)?)/")
BACKEND_HEADER = re.compile(r"^platform/linux/")
BUILD_FACTS_HEADER = re.compile(r"^build_facts\.h$")


@dataclass(frozen=True)
class Rule:
    name: str
    what: str                 # what the rule is about, as the message names it
    matches: re.Pattern       # which include paths it governs
    allowed: tuple = ()       # folders (relative to src/, ending in "/") that alone may include them
    forbidden: tuple = ()     # or else: folders that may not include them
    sources_only: bool = False  # or else: only .cpp files may include them, anywhere

    def breaks(self, file: str, include: str) -> bool:
        if not self.matches.search(include):
            return False
        if self.sources_only:
            return file.endswith(HEADER_SUFFIXES)
        if self.forbidden:
            return any(file.startswith(folder) for folder in self.forbidden)
        return not any(file.startswith(folder) for folder in self.allowed)

    def describe(self) -> str:
        if self.sources_only:
            return f"{self.what} in a header; only .cpp files include it"
        if self.forbidden:
            return f"{self.what} in a subsystem (" + ", ".join(self.forbidden) + ")"
        return f"{self.what} outside " + ", ".join(self.allowed)


# The first rule a single include breaks is the one reported for it.
RULES = (
    Rule("backend", "a Linux backend header", BACKEND_HEADER, ("platform/linux/", "app/")),
    Rule("subsystem-qt", "a Qt header", QT_HEADER, forbidden=tuple(f"{s}/" for s in SUBSYSTEMS)),
    Rule("qt", "a Qt header", QT_HEADER,
         ("runtime/qt/", "platform/linux/session/", "platform/linux/update/", "ui/", "app/")),
    Rule("glib", "a GLib or libsecret header", GLIB_HEADER, ("platform/linux/keyring/",)),
    Rule("dlib", "a dlib header", DLIB_HEADER, ("platform/linux/vision/",)),
    Rule("pam", "a PAM header", PAM_HEADER, ("platform/linux/keyring/",)),
    Rule("input", "an X11, xkbcommon or libevdev header", INPUT_HEADER, ("platform/linux/input/",)),
    Rule("build-facts", "the generated build facts", BUILD_FACTS_HEADER, sources_only=True),
)


@dataclass(frozen=True)
class Include:
    line: int
    path: str      # as the rules see it: relative to src/ when it names one of our files
    written: str   # as written, with its brackets or quotes


def includes_of(file: Path, src: Path):
    """The #include lines of a file. A quoted include that names a file next to
    the includer (or above it, through "..") is resolved to its path under src/,
    so that a relative path cannot hide a backend."""
    with open(file, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, start=1):
            found = INCLUDE_LINE.match(line)
            if not found:
                continue
            bracket, path = found.groups()
            written = f"<{path}>" if bracket == "<" else f'"{path}"'
            if bracket == '"':
                beside = (file.parent / path).resolve()
                if beside.is_file() and beside.is_relative_to(src):
                    path = beside.relative_to(src).as_posix()
            yield Include(number, path, written)


def check_file(file: Path, src: Path):
    """The broken rules of one file, as messages."""
    relative = file.relative_to(src).as_posix()
    shown = f"{src.name}/{relative}"
    messages = []
    first_qt = first_glib = None
    for include in includes_of(file, src):
        if QT_HEADER.search(include.path) and first_qt is None:
            first_qt = include
        if GLIB_HEADER.search(include.path) and first_glib is None:
            first_glib = include
        for rule in RULES:
            if rule.breaks(relative, include.path):
                messages.append(f"{shown}:{include.line}: [{rule.name}] includes {include.written}: "
                                f"{rule.describe()}")
                break
    if first_qt and first_glib:
        later = max(first_qt, first_glib, key=lambda i: i.line)
        messages.append(f"{shown}:{later.line}: [qt-and-glib] includes both {first_qt.written} and "
                        f"{first_glib.written}: Qt and GLib in one file")
    return messages


def check_tree(src: Path):
    """Every broken rule under src/, and the number of files looked at."""
    files = sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())
    messages = []
    for file in files:
        messages.extend(check_file(file, src))
    return messages, len(files)


def main(argv):
    if len(argv) != 2:
        print("usage: check_include_rules.py <src folder>", file=sys.stderr)
        return 2
    src = Path(argv[1]).resolve()
    if not src.is_dir():
        print(f"{argv[1]} is not a folder", file=sys.stderr)
        return 2
    messages, count = check_tree(src)
    if count == 0:
        print(f"no source files under {src}: nothing was checked")
        return 1
    for message in messages:
        print(message)
    if messages:
        print(f"{len(messages)} include rule(s) broken in {count} files under {src}")
        return 1
    print(f"include rules hold for {count} files under {src}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
