"""`cmake --install` into a fresh prefix: the program in bin/, its manual page in
share/man/man1/, both usable from there, and the documents in share/doc/bigcalc/. The build
tree comes from BUILD_DIR."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from dialogue import results
from test_doc_links import check_installed_documents

BUILD_DIR = os.environ.get("BUILD_DIR", "build")


class Install(unittest.TestCase):
    def test_install_into_a_prefix(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True,
                           capture_output=True)
            program = os.path.join(prefix, "bin", "bigcalc")
            page = os.path.join(prefix, "share", "man", "man1", "bigcalc.1.gz")
            self.assertTrue(os.access(program, os.X_OK))
            run = subprocess.run([program], input=b"12\r34\r", capture_output=True,
                                 start_new_session=True)
            self.assertEqual(run.returncode, 0)
            self.assertEqual(results(run.stdout), (b"408", b"46"))
            with gzip.open(page, "rt") as f:
                source = f.read()
            self.assertIn(".TH BIGCALC 1", source)
            if shutil.which("groff"):
                check = subprocess.run(["groff", "-man", "-ww", "-z"], input=source,
                                       capture_output=True, text=True)
                self.assertEqual((check.returncode, check.stderr), (0, ""))
            check_installed_documents(self, os.path.join(prefix, "share", "doc", "bigcalc"))
            # The licence where --version says an install from source puts it.
            version = subprocess.run([program, "--version"], check=True, capture_output=True,
                                     text=True).stdout
            under_prefix = re.findall(r"(?<![/\w])share/\S*\w", version)
            self.assertEqual(under_prefix, ["share/doc/bigcalc/copyright"])
            self.assertTrue(os.path.isfile(os.path.join(prefix, under_prefix[0])))


if __name__ == "__main__":
    unittest.main()
