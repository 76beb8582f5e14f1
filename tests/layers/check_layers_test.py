#!/usr/bin/python3
"""scripts/check-layers run on small trees made in a temporary folder: a tree
laid out as the layers want passes, and each kind of fault planted in it is
reported with its own line, and nothing else is."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers")

# Every layer leaning on lower ones only, with the shapes that must not be
# taken for faults: a header included by its bare name from beside it, two
# .cpp files each including the other's header, a layer skipping those
# between, angle includes of system headers, a moc file, files that are no
# C++ in ui/, and tests that include by bare names and even a missing file.
CLEAN = {
    "scene/FrameBuffer.h": "#pragma once\n#include <cstdint>\n",
    "scene/FrameBuffer.cpp": '#include "FrameBuffer.h"\n',
    "scene/MarkIndex.h": "#pragma once\n",
    "scene/SceneFile.h": '#pragma once\n#include "scene/FrameBuffer.h"\n',
    "scene/SceneFile.cpp": '#include "scene/SceneFile.h"\n\n#include <cstdio>\n',
    "music/Song.h": '#pragma once\n#include "scene/MarkIndex.h"\n',
    "ui/support/Controls.h": '#pragma once\n#include <QWidget>\n#include "scene/FrameBuffer.h"\n',
    "ui/support/Controls.cpp": '#include "ui/support/Controls.h"\n#include "Controls.moc"\n',
    "ui/widgets/FocusRing.h": "#pragma once\n",
    "ui/widgets/NumberBox.h": '#pragma once\n#include "ui/support/Controls.h"\n',
    "ui/view/RulerPanel.h": "#pragma once\n",
    "ui/view/RulerPanel.cpp": '#include "RulerPanel.h"\n#include "ui/view/SpotGrid.h"\n',
    "ui/view/SpotGrid.h": '#pragma once\n#include "ui/widgets/NumberBox.h"\n',
    "ui/view/SpotGrid.cpp": '#include "ui/view/SpotGrid.h"\n#include "ui/view/RulerPanel.h"\n',
    "ui/dialogs/LevelUnit.h": '#pragma once\n#include "scene/FrameBuffer.h"\n',
    "ui/window/MainUnit.h": '#pragma once\n#include "ui/dialogs/LevelUnit.h"\n#include "ui/view/SpotGrid.h"\n',
    "ui/window/MainUnit.cpp": '#include "MainUnit.h"\n',
    "ui/CMakeLists.txt": "qt_add_library(ui STATIC)\n",
    "ui/artwork/logo.png": "\x89PNG\n",
    "app/main.cpp": '#include <QApplication>\n#include "ui/window/MainUnit.h"\n',
    "scenetool/Commands.h": '#pragma once\n#include "scene/SceneFile.h"\n',
    "scenetool/main.cpp": '#include "Commands.h"\n#include "scenetool/Commands.h"\n',
    "tests/ui/UiTestSupport.h": '#pragma once\n#include "MainUnit.h"\n#include "NotWrittenYet.h"\n',
}

# Name, the files changed or added, and every problem line expected.
FAULTS = [
    ("a view file including a window header",
     {"ui/view/SpotGrid.cpp": '#include "ui/view/SpotGrid.h"\n#include "ui/window/MainUnit.h"\n'},
     ["ui/view/SpotGrid.cpp:2 includes ui/window/MainUnit.h, a layer above its own (view < window)"]),
    ("a scene file including a ui header",
     {"scene/SceneFile.cpp": '#include "scene/SceneFile.h"\n#include "ui/view/SpotGrid.h"\n'},
     ["scene/SceneFile.cpp:2 includes ui/view/SpotGrid.h, a layer above its own (scene < view)"]),
    ("a scene header including the lowest ui layer, which includes it back",
     {"scene/FrameBuffer.h": '#pragma once\n#include "ui/support/Controls.h"\n'},
     ["scene/FrameBuffer.h:2 includes ui/support/Controls.h, a layer above its own (scene < support)",
      "files include each other in a circle: scene/FrameBuffer.h -> ui/support/Controls.h -> scene/FrameBuffer.h"]),
    ("a window header reached by a path from beside the file",
     {"ui/dialogs/LevelUnit.h": '#pragma once\n#include "../window/MainUnit.h"\n'},
     ["ui/dialogs/LevelUnit.h:2 includes ui/window/MainUnit.h, a layer above its own (dialogs < window)",
      "files include each other in a circle: ui/dialogs/LevelUnit.h -> ui/window/MainUnit.h -> ui/dialogs/LevelUnit.h"]),
    ("an indented include under a condition",
     {"ui/widgets/FocusRing.h": '#pragma once\n#ifdef _WIN32\n#  include "ui/view/RulerPanel.h"\n#endif\n'},
     ["ui/widgets/FocusRing.h:3 includes ui/view/RulerPanel.h, a layer above its own (widgets < view)"]),
    ("the music layer leaning on the ui",
     {"music/Song.h": '#pragma once\n#include "ui/widgets/FocusRing.h"\n'},
     ["music/Song.h:2 includes ui/widgets/FocusRing.h, a layer above its own (music < widgets)"]),
    ("the scene layer leaning on the music layer",
     {"scene/MarkIndex.h": '#pragma once\n#include "music/Song.h"\n'},
     ["scene/MarkIndex.h:2 includes music/Song.h, a layer above its own (scene < music)",
      "files include each other in a circle: music/Song.h -> scene/MarkIndex.h -> music/Song.h"]),
    ("the command-line tool leaning on the ui",
     {"scenetool/main.cpp": '#include "Commands.h"\n#include "ui/support/Controls.h"\n'},
     ["scenetool/main.cpp:2 includes ui/support/Controls.h, a layer scenetool does not sit on "
      "(scenetool sits on scene, music only)"]),
    ("the editor's entry including the command-line tool",
     {"app/main.cpp": '#include "ui/window/MainUnit.h"\n#include "scenetool/Commands.h"\n'},
     ["app/main.cpp:2 includes scenetool/Commands.h, a layer beside its own (app and scenetool share rank 8)"]),
    ("two headers including each other",
     {"ui/widgets/NumberBox.h": '#pragma once\n#include "ui/support/Controls.h"\n#include "FocusRing.h"\n',
      "ui/widgets/FocusRing.h": '#pragma once\n#include "ui/widgets/NumberBox.h"\n'},
     ["files include each other in a circle: ui/widgets/FocusRing.h -> ui/widgets/NumberBox.h -> ui/widgets/FocusRing.h"]),
    ("three headers in a circle",
     {"scene/FrameBuffer.h": '#pragma once\n#include "scene/MarkIndex.h"\n',
      "scene/MarkIndex.h": '#pragma once\n#include "SceneFile.h"\n'},
     ["files include each other in a circle: "
      "scene/FrameBuffer.h -> scene/MarkIndex.h -> scene/SceneFile.h -> scene/FrameBuffer.h"]),
    ("a header including itself",
     {"ui/view/RulerPanel.h": '#pragma once\n#include "RulerPanel.h"\n'},
     ["files include each other in a circle: ui/view/RulerPanel.h -> ui/view/RulerPanel.h"]),
    ("a misspelt include",
     {"scene/SceneFile.cpp": '#include "scene/SceneFile.h"\n#include "scene/FrameBufer.h"\n'},
     ['scene/SceneFile.cpp:2 includes "scene/FrameBufer.h", which names no file in the tree']),
    ("a bare name of a header in another folder",
     {"ui/view/SpotGrid.h": '#pragma once\n#include "FrameBuffer.h"\n'},
     ['ui/view/SpotGrid.h:2 includes "FrameBuffer.h", which names no file in the tree']),
    ("a name in another case than the file's",
     {"ui/dialogs/LevelUnit.h": '#pragma once\n#include "scene/framebuffer.h"\n'},
     ['ui/dialogs/LevelUnit.h:2 includes "scene/framebuffer.h", which names no file in the tree']),
    ("a header outside the tree",
     {"../Outside.h": "#pragma once\n",
      "app/main.cpp": '#include "ui/window/MainUnit.h"\n#include "../../Outside.h"\n'},
     ['app/main.cpp:2 includes "../../Outside.h", which names no file in the tree']),
    ("a ui file in no layer folder",
     {"ui/Foo.h": "#pragma once\n"},
     ["ui/Foo.h is in no layer folder"]),
    ("a ui file in a folder the table does not name, though a layer's name begins it",
     {"ui/viewer/Helper.cpp": '#include "ui/support/Controls.h"\n'},
     ["ui/viewer/Helper.cpp is in no layer folder"]),
    ("a product file leaning on a test header",
     {"ui/view/SpotGrid.cpp": '#include "ui/view/SpotGrid.h"\n#include "tests/ui/UiTestSupport.h"\n'},
     ["ui/view/SpotGrid.cpp:2 includes tests/ui/UiTestSupport.h, which is in no layer folder"]),
]


def build(folder, files):
    for path, text in files.items():
        full = os.path.normpath(os.path.join(folder, path))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


def run(root, script=SCRIPT, cwd=None):
    return subprocess.run([script, root], capture_output=True, text=True, cwd=cwd, timeout=60)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="check-layers-")
        # One level down, so that a case can put a file just outside the tree.
        self.root = os.path.join(self.scratch, "tree")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def assertPasses(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertRegex(result.stdout, r"\Acheck-layers: OK, [^\n]*\n\Z")

    def test_a_tree_laid_out_in_layers_passes(self):
        build(self.root, CLEAN)
        self.assertPasses(run(self.root))

    def test_each_fault_is_reported_alone(self):
        for name, changes, expected in FAULTS:
            with self.subTest(name):
                shutil.rmtree(self.scratch)
                build(self.root, {**CLEAN, **changes})
                result = run(self.root)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertEqual(result.stdout, "")
                *problems, summary = result.stderr.splitlines()
                self.assertEqual(sorted(problems), sorted(expected))
                self.assertRegex(summary, r"^check-layers: \d+ problems? in ")

    def test_the_table_names_the_folders(self):
        # The layer folders are expected to be renamed by editing the table
        # alone, so what is scanned and how it ranks must both follow it.
        renames = {"ui/view": "ui/grid", "app": "editor"}
        with open(SCRIPT, encoding="utf-8") as original:
            text = original.read()
        for old, new in renames.items():
            text, count = re.subn(f'"{old}":', f'"{new}":', text)
            self.assertEqual(count, 1, f"the table no longer names {old} as this test expects")
        script = os.path.join(self.scratch, "check-layers")
        with open(script, "w", encoding="utf-8") as out:
            out.write(text)
        os.chmod(script, 0o755)

        def renamed(files):
            def rename(path):
                for old, new in renames.items():
                    path = path.replace(old + "/", new + "/")
                return path
            return {rename(path): rename(text) for path, text in files.items()}

        cases = [
            ("the old names", CLEAN, 1, ["ui/view/RulerPanel.cpp is in no layer folder"]),
            ("the new names", renamed(CLEAN), 0, []),
            ("a fault under a new name", renamed({**CLEAN, "app/main.cpp": '#include "scenetool/Commands.h"\n'}), 1,
             ["editor/main.cpp:1 includes scenetool/Commands.h, a layer beside its own "
              "(editor and scenetool share rank 8)"]),
        ]
        for name, files, status, some_expected in cases:
            with self.subTest(name):
                shutil.rmtree(self.root, ignore_errors=True)
                build(self.root, files)
                result = run(self.root, script)
                self.assertEqual(result.returncode, status, result.stderr)
                for line in some_expected:
                    self.assertIn(line, result.stderr.splitlines())

    def test_a_folder_without_layers_is_refused(self):
        build(self.root, {"README.md": "no sources\n"})
        result = run(self.root)
        self.assertEqual(result.returncode, 2)
        self.assertIn("holds none of", result.stderr)

    def test_without_a_root_the_project_is_checked(self):
        # From elsewhere, the script still finds the project it belongs to;
        # whether that passes depends on the state of its folders.
        result = subprocess.run([SCRIPT], capture_output=True, text=True, cwd=self.scratch, timeout=60)
        self.assertIn(result.returncode, (0, 1), result.stderr)


if __name__ == "__main__":
    unittest.main()
