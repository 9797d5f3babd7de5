#!/usr/bin/env python3
"""Tests of scripts/check_layers.py on small trees made in a temporary folder."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_layers.py")

MAP = """# Architecture

#### lingra

| family | what it holds | public headers | source prefix | test prefix | may use |
|---|---|---|---|---|---|
| lingra | text | lang.h | lingra_ | lingra_ | |

#### sollum

| family | what it holds | public headers | source prefix | test prefix | may use |
|---|---|---|---|---|---|
| util | frames | ckpt.h, list.h | util_ | util_ | zeze (mutual) |
| zeze | platform | zeze.h | zeze_ | zeze_ | util (mutual) |
| image | images | image.h, mipmap.h | image_ | image_ | util |

#### sdk/wrap

| family | what it holds | public headers | source prefix | test prefix | may use |
|---|---|---|---|---|---|
| module | the module object | module.h | module_ | module_ | |

#### extra/orb

| family | what it holds | public headers | source prefix | test prefix | may use |
|---|---|---|---|---|---|
| orb | the sample plug-in | orb.h | orb_ | orb_ | |
"""

GOOD = {
    "docs/ARCHITECTURE.md": MAP,
    "lingra/CMakeLists.txt": "glisten_library(lingra)\nglisten_tests(lingra LINK lingra)\n",
    "lingra/include/lingra/lang.h": "",
    "lingra/src/lingra_lang.cpp": "#include <lingra/lang.h>\n",
    "lingra/tests/lingra_lang_test.cpp": "#include <lingra/lang.h>\n",
    "sollum/CMakeLists.txt": "glisten_library(sollum LINK lingra ztsdk_headers)\n",
    "sollum/include/sollum/ckpt.h": "#include <ztcom.h>\n",
    "sollum/include/sollum/list.h": "",
    "sollum/include/sollum/zeze.h": "",
    "sollum/include/sollum/image.h": "#include <sollum/ckpt.h>\n",
    "sollum/include/sollum/mipmap.h": "",
    "sollum/src/util_ckpt.cpp": '#include <sollum/zeze.h>\n#include "util_internal.h"\n',
    "sollum/src/util_internal.h": "",
    "sollum/src/util_list.cpp": "#include <sollum/list.h>\n#include <lingra/lang.h>\n",
    "sollum/src/zeze_thread.cpp": "#include <sollum/ckpt.h>\n",
    "sollum/src/image_access.cpp": "#include <sollum/image.h>\n#include <sollum/list.h>\n",
    "sollum/src/image_mipmap.cpp": "#include <sollum/mipmap.h>\n",
    "sollum/tests/image_mipmap_test.cpp": "#include <sollum/zeze.h>\n",
    "sollum/tests/util_list_test.cpp": "#include <sollum/image.h>\n",
    "sollum/tests/modules/mod.c": "#include <ztcom.h>\n",
    "sdk/CMakeLists.txt": "add_library(ztsdk_headers INTERFACE)\nadd_library(ztsdk_wrap STATIC x.cpp)\n",
    "sdk/include/ztcom.h": "",
    "extra/orb/CMakeLists.txt": "add_library(orb MODULE src/orb.cpp)\ntarget_link_libraries(orb PRIVATE ztsdk_wrap)\n",
    "extra/orb/src/orb_main.cpp": "#include <ztcom.h>\n#include <orb/orb.h>\n#include <ztwrap/module.h>\n",
    "sdk/wrap/CMakeLists.txt": "add_library(ztwrap STATIC src/module_this.cpp)\n",
    "sdk/wrap/include/ztwrap/module.h": "#include <ztcom.h>\n",
    "sdk/wrap/src/module_this.cpp": "#include <ztwrap/module.h>\n",
    "sdk/wrap/tests/module_this_test.cpp": "#include <ztwrap/module.h>\n#include <sollum/ckpt.h>\n",
    "extra/orb/include/orb/orb.h": "",
}


class CheckLayers(unittest.TestCase):
    def run_on(self, changes):
        files = dict(GOOD)
        files.update(changes)
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                if text is None:
                    continue
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            r = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
            return r.returncode, r.stdout

    def test_a_sound_tree_passes(self):
        code, out = self.run_on({})
        self.assertEqual(code, 0, out)

    def test_faults(self):
        cases = [
            # library order
            ({"lingra/src/lingra_lang.cpp": "#include <sollum/ckpt.h>\n"}, "lingra may not use sollum"),
            ({"extra/orb/src/orb_main.cpp": "#include <sollum/ckpt.h>\n"}, "extra/orb may not use sollum"),
            ({"extra/orb/src/sphere.cpp": ""}, "belongs to no family"),
            ({"docs/ARCHITECTURE.md": MAP.split("#### extra/orb")[0]}, "extra/orb: has sources but no family table"),
            ({"extra/orb/CMakeLists.txt": "add_library(orb MODULE src/orb.cpp)\ntarget_link_libraries(orb sollum)\n"},
             "links sollum of sollum"),
            ({"lingra/CMakeLists.txt": "glisten_library(lingra LINK sollum)\n"}, "links sollum of sollum"),
            ({"sollum/CMakeLists.txt": "glisten_library(sollum LINK lingra ztsdk_wrap)\n"}, "links ztsdk_wrap of sdk"),
            ({"sollum/src/util_list.cpp": "#include <ztwrap/module.h>\n"}, "sollum may not use sdk/wrap"),
            ({"sdk/wrap/src/module_this.cpp": "#include <sollum/ckpt.h>\n"}, "sdk/wrap may not use sollum"),
            ({"sdk/wrap/src/wrappers.cpp": ""}, "belongs to no family"),
            ({"sollum/src/util_list.cpp": '#include "../../lingra/src/lingra_internal.h"\n',
              "lingra/src/lingra_internal.h": ""}, "reaches into lingra"),
            # families
            ({"sollum/src/util_list.cpp": "#include <sollum/image.h>\n"}, "family util may not use family image"),
            ({"sollum/src/util_list.cpp": '#include "image_internal.h"\n', "sollum/src/image_internal.h": ""},
             "family util may not use family image"),
            ({"sollum/include/sollum/list.h": "#include <sollum/mipmap.h>\n"}, "family util may not use family image"),
            ({"sollum/src/noise_perlin.cpp": ""}, "belongs to no family"),
            ({"sollum/src/util_heap.cpp": ""}, "is named after no header of family util"),
            ({"sollum/tests/image_mip_test.cpp": ""}, "tests no source or header"),
            ({"sollum/include/sollum/sky.h": ""}, "is in no row"),
            ({"sollum/tests/modules/mod.c": "#include <sollum/ckpt.h>\n"}, "plug-in-style test includes"),
            # the map itself
            ({"docs/ARCHITECTURE.md": MAP.replace("| util | frames | ckpt.h, list.h | util_ | util_ | zeze (mutual) |",
                                                  "| util | frames | ckpt.h, list.h | util_ | util_ | zeze, image |")},
             "must both say mutual"),
            ({"docs/ARCHITECTURE.md": MAP.replace("| image | images | image.h, mipmap.h | image_ | image_ | util |",
                                                  "| image | images | image.h, mipmap.h, ckpt.h | image_ | image_ | util |")},
             "ckpt.h is in both util and image"),
        ]
        for changes, expected in cases:
            with self.subTest(expected=expected, changes=list(changes)):
                code, out = self.run_on(changes)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_an_upward_use_in_the_map_fails(self):
        bad = MAP.replace("| util | frames | ckpt.h, list.h | util_ | util_ | zeze (mutual) |",
                          "| util | frames | ckpt.h, list.h | util_ | util_ | zeze (mutual), image |")
        code, out = self.run_on({"docs/ARCHITECTURE.md": bad})
        self.assertEqual(code, 1)
        self.assertIn("uses image, which is not below it", out)


if __name__ == "__main__":
    unittest.main()
