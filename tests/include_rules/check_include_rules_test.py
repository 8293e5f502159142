#!/usr/bin/python3
"""Tests of check_include_rules.py on small source trees: a tree that keeps
every rule passes, and each planted include that breaks one is reported with
its file, line and rule."""

import contextlib
import importlib.util
import io
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parent / "check_include_rules.py"

# A tree that keeps every rule: each technology included where it belongs.
CLEAN_TREE = {
    "app/main.cpp": ['"platform/linux/core/build_app_info.h"', "<QApplication>", '"security/keychain.h"'],
    "runtime/executor.h": ["<functional>"],
    "runtime/qt/qt_executor.cpp": ["<QtCore/QTimer>", '"runtime/executor.h"'],
    "platform/core/app_info.h": ["<string>"],
    "platform/linux/core/build_app_info.h": ['"platform/core/app_info.h"'],
    "platform/linux/capture/v4l2_device.h": ["<opencv2/core.hpp>"],
    "platform/linux/session/logind_session.cpp": ["<QtDBus/QDBusConnection>", '"platform/linux/core/build_app_info.h"'],
    "platform/linux/update/feed_checker.cpp": ["<QNetworkAccessManager>"],
    "platform/linux/keyring/libsecret_store.cpp": ["<glib.h>", "<gio/gio.h>", "<libsecret/secret.h>",
                                                   '"keyring_status.h"'],
    "platform/linux/keyring/keyring_status.h": ["<glib-object.h>"],
    "platform/linux/keyring/pam_presence.cpp": ["<security/pam_appl.h>", "<security/_pam_types.h>"],
    "platform/linux/vision/dlib_analyzer.cpp": ["<dlib/image_processing.h>", "<opencv2/imgproc.hpp>"],
    "platform/linux/input/trust.cpp": ["<X11/Xlib.h>", "<X11/extensions/XTest.h>", "<xkbcommon/xkbcommon.h>",
                                       "<libevdev/libevdev.h>", "<linux/uinput.h>"],
    "ui/panel_view.cpp": ["<QWidget>", "<QtWidgets/QLabel>", '"menubar/panel_status.h"'],
    "menubar/panel_status.h": ["<queue>", "<optional>"],
    "security/keychain.h": ['"platform/core/app_info.h"', "<string>"],
    "security/keychain.cpp": ['"security/keychain.h"', '"keychain.h"', '"build_facts.h"'],
    "recognition/globals.h": ["<opencv2/core.hpp>", "<quadmath.h>"],
    # The folder order, from below: each folder includes itself and the steps under it,
    # through src/, beside itself, or through "./" and "..".
    "runtime/task.cpp": ['"runtime/executor.h"', '"executor.h"'],
    "landmarks/geometry.h": ['"../platform/core/app_info.h"', '"runtime/executor.h"'],
    "landmarks/geometry.cpp": ['"./geometry.h"', '"landmarks/../landmarks/geometry.h"'],
    "liveness/analyzer.cpp": ['"landmarks/geometry.h"', '"runtime/executor.h"'],
    "unlock/coordinator.h": ['"security/keychain.h"', "<recognition/globals.h>", '"liveness/analyzer.h"'],
    "enrollment/controller.h": ['"../security/keychain.h"', '"core/app_log.h"'],
    "menubar/panel_status.cpp": ['"unlock/coordinator.h"', '"enrollment/controller.h"'],
    "ui/indicator.cpp": ['"menubar/panel_status.h"', "<QtWidgets>", "<QtWidgets/QtWidgets>", "<qobject.h>"],
    "app/window_registry.cpp": ['"ui/indicator.h"', '"menubar/panel_status.h"', '"platform/linux/core/build_app_info.h"'],
}

# Lines a reader skips: commented-out includes.
COMMENTED = {
    "core/app_log.cpp": ["// #include <QObject>", "/* #include <glib.h> */", '#include "core/app_log.h"'],
}

# (file, include, rule): each breaks exactly one rule when planted in the clean tree.
VIOLATIONS = [
    ("security/session.cpp", '"platform/linux/keyring/libsecret_store.cpp"', "backend"),
    ("camera/camera_manager.cpp", '"../platform/linux/capture/v4l2_device.h"', "backend"),
    ("platform/core/app_paths.h", '"platform/linux/core/build_app_info.h"', "backend"),
    ("ui/panel_view.h", '"platform/linux/core/build_app_info.h"', "backend"),
    ("recognition/face_pipeline.cpp", "<QObject>", "subsystem-qt"),
    ("menubar/login_item.cpp", "<QtCore/QTimer>", "subsystem-qt"),
    ("core/settings.h", '"QString"', "subsystem-qt"),
    ("unlock/unlock_coordinator.cpp", "<QtDBus/QDBusMessage>", "subsystem-qt"),
    ("runtime/executor.cpp", "<QTimer>", "qt"),
    ("platform/ui/indicator_view.h", "<QWidget>", "qt"),
    ("platform/linux/keyring/libsecret_status.cpp", "<QString>", "qt"),
    ("platform/linux/vision/dlib_detector.cpp", "<QtGui/QImage>", "qt"),
    ("ui/panel_model.cpp", "<glib.h>", "glib"),
    ("app/keyring_setup.cpp", "<libsecret/secret.h>", "glib"),
    ("platform/linux/session/screensaver.cpp", "<gio/gio.h>", "glib"),
    ("security/face_store.cpp", "<glib-object.h>", "glib"),
    ("recognition/face_detector.cpp", "<dlib/image_processing.h>", "dlib"),
    ("platform/linux/model/dlib_runtime.cpp", "<dlib/dnn.h>", "dlib"),
    ("security/presence.cpp", "<security/pam_appl.h>", "pam"),
    ("platform/linux/input/pam_check.cpp", "<security/pam_misc.h>", "pam"),
    ("platform/linux/session/x11_idle.cpp", "<X11/Xlib.h>", "input"),
    ("ui/key_names.cpp", "<xkbcommon/xkbcommon.h>", "input"),
    ("platform/linux/keyring/typing.cpp", "<libevdev/libevdev.h>", "input"),
    ("security/keychain.h", '"build_facts.h"', "build-facts"),
    ("platform/linux/core/build_app_info.h", '"build_facts.h"', "build-facts"),
    # A quoted path through "./" or ".." names the backend all the same.
    ("unlock/coordinator.cpp", '"./platform/linux/core/build_app_info.h"', "backend"),
    ("security/session.cpp", '"runtime/../platform/linux/core/build_app_info.h"', "backend"),
    ("ui/indicator.cpp", '"../platform/./linux/core/build_app_info.h"', "backend"),
    # The module headers and the lower-case headers are Qt too.
    ("liveness/probe.cpp", "<QtCore>", "subsystem-qt"),
    ("security/face_store.cpp", "<qobject.h>", "subsystem-qt"),
    ("runtime/task.cpp", "<QtWidgets/QtWidgets>", "qt"),
    ("platform/ui/indicator_view.h", "<QtGui>", "qt"),
    ("platform/linux/vision/dlib_detector.cpp", "<qtimer.h>", "qt"),
    ("runtime/executor.h", "<qt6/QtCore/QObject>", "qt"),
    # The folder order: nothing from a step above or from the same step.
    ("runtime/executor.cpp", '"unlock/coordinator.h"', "order"),
    ("runtime/qt/qt_executor.cpp", '"platform/core/app_info.h"', "order"),
    ("platform/core/app_info.h", '"core/settings.h"', "order"),
    ("platform/linux/capture/v4l2_device.h", '"camera/camera_manager.h"', "order"),
    ("core/settings.h", '"landmarks/geometry.h"', "order"),
    ("camera/camera_manager.cpp", '"recognition/globals.h"', "order"),
    ("liveness/analyzer.cpp", '"recognition/globals.h"', "order"),
    ("recognition/face_pipeline.cpp", '"security/keychain.h"', "order"),
    ("security/keychain.cpp", '"../unlock/coordinator.h"', "order"),
    ("unlock/coordinator.h", '"enrollment/controller.h"', "order"),
    ("enrollment/controller.h", '"menubar/panel_status.h"', "order"),
    ("menubar/panel_status.cpp", '"ui/indicator.h"', "order"),
    ("ui/indicator.cpp", '"app/window_registry.h"', "order"),
    ("runtime/task.cpp", '"./../menubar/panel_status.h"', "order"),
    ("core/app_log.cpp", '"runtime/../security/keychain.h"', "order"),
    ("camera/frames.cpp", "<unlock/coordinator.h>", "order"),
    ("tools/generate.cpp", '"runtime/executor.h"', "order"),
]


def write_tree(root: Path, files: dict):
    for relative, lines in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        body = [line if line.lstrip().startswith(("//", "/*")) else f"#include {line}" for line in lines]
        path.write_text("// fixture\n" + "\n".join(body) + "\n", encoding="utf-8")


def load_checker():
    spec = importlib.util.spec_from_file_location("check_include_rules", CHECKER)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


checker = load_checker()


def run_checker(src: Path):
    """The checker's exit code and output, as its command line gives them."""
    output = io.StringIO()
    with contextlib.redirect_stdout(output), contextlib.redirect_stderr(output):
        code = checker.main(["check_include_rules.py", str(src)])
    return code, output.getvalue()


class IncludeRulesCheckerTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.src = Path(self.temp.name) / "src"
        write_tree(self.src, CLEAN_TREE)
        write_tree(self.src, COMMENTED)

    def tearDown(self):
        self.temp.cleanup()

    def test_a_tree_that_keeps_every_rule_passes(self):
        code, output = run_checker(self.src)
        self.assertEqual(code, 0, output)
        self.assertIn(f"include rules hold for {len(CLEAN_TREE) + len(COMMENTED)} files", output)

    def test_each_planted_include_is_reported_with_its_file_line_and_rule(self):
        for file, include, rule in VIOLATIONS:
            with self.subTest(file=file, include=include):
                planted = self.src / file
                existed = planted.exists()
                before = planted.read_text(encoding="utf-8") if existed else "// fixture\n"
                planted.parent.mkdir(parents=True, exist_ok=True)
                planted.write_text(before + f"#include {include}\n", encoding="utf-8")
                line = before.count("\n") + 1
                try:
                    code, output = run_checker(self.src)
                finally:
                    if existed:
                        planted.write_text(before, encoding="utf-8")
                    else:
                        planted.unlink()
                self.assertEqual(code, 1, output)
                broken = [l for l in output.splitlines() if ": [" in l]
                self.assertEqual(broken, [l for l in broken if l.startswith(f"src/{file}:{line}: [{rule}] ")],
                                 output)
                self.assertEqual(len(broken), 1, output)
                self.assertIn(f"includes {include}", broken[0])
                self.assertIn("1 include rule(s) broken", output)

    def test_messages_say_where_the_header_belongs(self):
        write_tree(self.src, {"security/session.cpp": ['"platform/linux/core/build_app_info.h"'],
                              "liveness/probe.cpp": ["<QImage>"],
                              "platform/linux/capture/grab.cpp": ["<dlib/opencv.h>"]})
        code, output = run_checker(self.src)
        self.assertEqual(code, 1, output)
        self.assertIn('src/security/session.cpp:2: [backend] includes "platform/linux/core/build_app_info.h": '
                      "a Linux backend header outside platform/linux/, app/", output)
        self.assertIn("src/liveness/probe.cpp:2: [subsystem-qt] includes <QImage>: a Qt header in a subsystem (",
                      output)
        self.assertIn("src/platform/linux/capture/grab.cpp:2: [dlib] includes <dlib/opencv.h>: "
                      "a dlib header outside platform/linux/vision/", output)
        self.assertIn("3 include rule(s) broken", output)

    def test_order_messages_name_the_folders_below(self):
        write_tree(self.src, {"runtime/clock.cpp": ['"unlock/coordinator.h"'],
                              "platform/linux/ui/overlay.cpp": ['"ui/indicator.h"'],
                              "scripts/tool.cpp": ['"core/app_log.h"']})
        code, output = run_checker(self.src)
        self.assertEqual(code, 1, output)
        self.assertIn('src/runtime/clock.cpp:2: [order] includes "unlock/coordinator.h": runtime/ may not include '
                      "unlock/; below it: no other folder", output)
        self.assertIn('src/platform/linux/ui/overlay.cpp:2: [order] includes "ui/indicator.h": platform/ may not '
                      "include ui/; below it: runtime/", output)
        self.assertIn('src/scripts/tool.cpp:2: [order] includes "core/app_log.h": scripts/ is not in the folder '
                      "order", output)
        self.assertIn("3 include rule(s) broken", output)

    def test_qt_and_glib_in_one_file_is_its_own_rule(self):
        # Qt is allowed in ui/, so only the GLib include and the mix are reported.
        write_tree(self.src, {"ui/bridge.cpp": ["<QObject>", '"runtime/executor.h"', "<glib.h>"]})
        code, output = run_checker(self.src)
        self.assertEqual(code, 1, output)
        self.assertIn("src/ui/bridge.cpp:4: [glib] includes <glib.h>", output)
        self.assertIn("src/ui/bridge.cpp:4: [qt-and-glib] includes both <QObject> and <glib.h>: Qt and GLib in one file",
                      output)

    def test_a_folder_without_sources_fails(self):
        empty = Path(self.temp.name) / "empty"
        empty.mkdir()
        code, output = run_checker(empty)
        self.assertEqual(code, 1, output)
        self.assertIn("nothing was checked", output)


if __name__ == "__main__":
    unittest.main()
