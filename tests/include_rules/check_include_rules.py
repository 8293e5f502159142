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
  order          a folder includes only itself and the folders below it, in the
                 order the libraries link:
                   runtime < platform < core, landmarks < camera, recognition,
                   liveness < security < unlock, enrollment < menubar < ui < app
                 (runtime/qt/ is runtime, the Linux backends are platform;
                 folders on one step do not include each other, and a folder
                 outside the order is reported)

A quoted include is found as the compiler finds it: beside the includer when
that file exists, else under src/; "./" and ".." are normalised away, so
"./platform/linux/x.h" and "runtime/../platform/linux/x.h" are the backend
they name. An <include> that names a file under src/ counts as ours too.
Qt is any Qt header: the class headers (<QObject>), the module headers
(<QtCore>, <QtWidgets/QtWidgets>), the module-prefixed ones (<QtCore/QTimer>)
and the lower-case ones (<qobject.h>).

Usage: check_include_rules.py <src folder>
Prints one line per broken rule, "<file>:<line>: [<rule>] ...", and exits 1;
exits 0 when every rule holds.
"""

import posixpath
import re
import sys
from dataclasses import dataclass
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
HEADER_SUFFIXES = (".h", ".hpp", ".inl")

SUBSYSTEMS = ("core", "camera", "landmarks", "recognition", "security", "liveness", "unlock", "enrollment",
              "menubar")

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Qt's class headers (QObject), module headers with or without a folder (QtCore,
# QtWidgets/QtWidgets), headers under a module folder (QtCore/QTimer), the
# lower-case headers (qobject.h, qtcoreglobal.h) and paths through Qt's own
# include folder (qt6/QtCore/...).
QT_HEADER = re.compile(r"^(Qt\w*(/|$)|Q[A-Z]\w*$|q\w+\.h$|qt\d*/)")
# System headers that start with a "q" but are not Qt's.
NOT_QT_HEADERS = {"quadmath.h"}
GLIB_HEADER = re.compile(r"^(glib|gio|gobject|gmodule|libsecret(-\d+)?)(/|\.h$)|^glib-object\.h$")
DLIB_HEADER = re.compile(r"^dlib/")
PAM_HEADER = re.compile(r"^security/(_?pam_|openpam)|^pam_\w+\.h$")
INPUT_HEADER = re.compile(r"^(X11|xkbcommon|libevdev(-[\d.]+)?)/")
BACKEND_HEADER = re.compile(r"^platform/linux/")
BUILD_FACTS_HEADER = re.compile(r"^build_facts\.h$")


# The folders under src/ from the bottom up; a folder includes only its own
# files and those of the steps below it.
FOLDER_ORDER = (
    ("runtime",),
    ("platform",),
    ("core", "landmarks"),
    ("camera", "recognition", "liveness"),
    ("security",),
    ("unlock", "enrollment"),
    ("menubar",),
    ("ui",),
    ("app",),
)
STEP = {folder: step for step, folders in enumerate(FOLDER_ORDER) for folder in folders}


def is_qt(include: str) -> bool:
    return include not in NOT_QT_HEADERS and QT_HEADER.search(include) is not None


def top_folder(path: str) -> str:
    return path.split("/", 1)[0] if "/" in path else ""


@dataclass(frozen=True)
class Rule:
    name: str
    what: str                 # what the rule is about, as the message names it
    matches: re.Pattern       # which include paths it governs
    allowed: tuple = ()       # folders (relative to src/, ending in "/") that alone may include them
    forbidden: tuple = ()     # or else: folders that may not include them
    sources_only: bool = False  # or else: only .cpp files may include them, anywhere

    def breaks(self, file: str, found: "Include") -> bool:
        include = found.path
        if self.matches is QT_HEADER:
            if not is_qt(include):
                return False
        elif not self.matches.search(include):
            return False
        if self.sources_only:
            return file.endswith(HEADER_SUFFIXES)
        if self.forbidden:
            return any(file.startswith(folder) for folder in self.forbidden)
        return not any(file.startswith(folder) for folder in self.allowed)

    def describe(self, file: str, include: str) -> str:
        if self.sources_only:
            return f"{self.what} in a header; only .cpp files include it"
        if self.forbidden:
            return f"{self.what} in a subsystem (" + ", ".join(self.forbidden) + ")"
        return f"{self.what} outside " + ", ".join(self.allowed)


class OrderRule:
    """A folder includes its own files and those of the steps below it, nothing
    at its own step or above; a folder the order does not place is reported."""
    name = "order"

    @staticmethod
    def breaks(file: str, found: "Include") -> bool:
        if not found.ours:
            return False
        target = top_folder(found.path)
        if target not in STEP:
            return False
        source = top_folder(file)
        if source not in STEP:
            return True
        return target != source and STEP[target] >= STEP[source]

    @staticmethod
    def describe(file: str, include: str) -> str:
        source, target = top_folder(file), top_folder(include)
        if source not in STEP:
            return f"{source or 'src'}/ is not in the folder order, so it may include none of our folders"
        below = [folder for step in FOLDER_ORDER[:STEP[source]] for folder in step]
        allowed = ", ".join(f"{folder}/" for folder in below) or "no other folder"
        return f"{source}/ may not include {target}/; below it: {allowed}"


# The first rule a single include breaks is the one reported for it.
RULES = (
    Rule("backend", "a Linux backend header", BACKEND_HEADER, ("platform/linux/", "app/")),
    OrderRule(),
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
    ours: bool     # quoted, or an <include> of a file under src/


def resolved(file: Path, src: Path, bracket: str, path: str) -> tuple:
    """An include's path as the rules see it. A quoted include is looked up as
    the compiler does: next to the includer first (the only place "./" and ".."
    are relative to), then under src/. Either way "./" and ".." are normalised
    away, so a relative path cannot hide a backend or a folder above. An
    <include> is ours only when it names a file under src/. Returns the path and
    whether it is ours."""
    from_src = posixpath.normpath(path)
    if bracket == "<":
        return (from_src, True) if (src / from_src).is_file() else (path, False)
    folder = file.parent.relative_to(src).as_posix()
    beside = posixpath.normpath(posixpath.join(folder, path))
    if not beside.startswith("../") and (src / beside).is_file():
        return beside, True
    return from_src, True


def includes_of(file: Path, src: Path):
    """The #include lines of a file, each with its path resolved under src/."""
    with open(file, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, start=1):
            found = INCLUDE_LINE.match(line)
            if not found:
                continue
            bracket, path = found.groups()
            written = f"<{path}>" if bracket == "<" else f'"{path}"'
            path, ours = resolved(file, src, bracket, path)
            yield Include(number, path, written, ours)


def check_file(file: Path, src: Path):
    """The broken rules of one file, as messages."""
    relative = file.relative_to(src).as_posix()
    shown = f"{src.name}/{relative}"
    messages = []
    first_qt = first_glib = None
    for include in includes_of(file, src):
        if is_qt(include.path) and first_qt is None:
            first_qt = include
        if GLIB_HEADER.search(include.path) and first_glib is None:
            first_glib = include
        for rule in RULES:
            if rule.breaks(relative, include):
                messages.append(f"{shown}:{include.line}: [{rule.name}] includes {include.written}: "
                                f"{rule.describe(relative, include.path)}")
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
