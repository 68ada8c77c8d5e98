"""The packages as a user gets them, from BIGCALC_PACKAGES (the directory tools/package.sh fills):
each unpacked into a fresh root and what it holds run. The ARM packages' programs run under
qemu-user, and the zip's under wine, with WINEPREFIX, a prefix of the test's own, already set
up."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from dialogue import TEXT, results
from patience import PATIENCE
from test_doc_links import check_installed_documents
from test_wine import WineConsole

PACKAGES = os.environ.get("BIGCALC_PACKAGES", "out")
HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(HERE, "..", "..", "CMakeLists.txt")) as f:
        return re.search(r"project\(bigcalc VERSION ([0-9.]+)", f.read()).group(1)


class InstalledPackages:
    """This machine's dpkg database, read once, for building a fixture of only what a package
    needs."""

    class Package:
        def __init__(self, status):
            self.status = status + "\n\n"
            fields = dict(re.findall(r"^([\w-]+): (.*)$", status, re.M))
            self.name = fields["Package"]
            self.architecture = fields["Architecture"]
            self.multi_arch = fields.get("Multi-Arch", "no")
            self.depends = ", ".join(fields[f] for f in ("Pre-Depends", "Depends") if f in fields)
            self.provides = [p.split()[0] for p in fields.get("Provides", "").split(",") if p]
            # dpkg names a package's file list by architecture only where several architectures
            # of it can be installed side by side.
            qualified = self.name + ":" + self.architecture
            self.list_file = (qualified if self.multi_arch == "same" else self.name) + ".list"

    def __init__(self):
        self.native = subprocess.run(["dpkg", "--print-architecture"], check=True,
                                     capture_output=True, text=True).stdout.strip()
        stanzas = subprocess.run(["dpkg-query", "--status"], check=True, capture_output=True,
                                 text=True).stdout.split("\n\n")
        self.installed = [self.Package(s.strip("\n")) for s in stanzas
                          if re.search(r"^Status: install ok installed$", s, re.M)]

    def satisfying(self, name, architecture):
        """The installed package that a dependency on NAME from a package of ARCHITECTURE
        takes, or None: the same architecture, or one that any architecture may use."""
        name, _, qualifier = name.partition(":")
        for package in self.installed:
            if name != package.name and name not in package.provides:
                continue
            if package.architecture in (architecture, "all"):
                return package
            if package.multi_arch == "foreign" or (qualifier == "any" and
                                                   package.multi_arch == "allowed"):
                return package
        return None

    def needed_by(self, depends, architecture):
        """The installed packages that DEPENDS, a Depends field, needs, and what they need in
        turn; a dependency nothing here satisfies fails the test that asked."""
        needed, queue = {}, [(depends, architecture)]
        while queue:
            field, wanting = queue.pop()
            for clause in filter(None, (c.strip() for c in field.split(","))):
                choices = [re.match(r"[^\s(\[]+", c.strip()).group(0) for c in clause.split("|")]
                found = next(filter(None, (self.satisfying(c, wanting) for c in choices)), None)
                if found is None:
                    raise AssertionError(f"nothing installed here satisfies {clause!r} for "
                                         f"{wanting}: run tools/install-deps.sh")
                key = (found.name, found.architecture)
                if key not in needed:
                    needed[key] = found
                    # What a package for every architecture needs is this machine's own.
                    queue.append((found.depends, self.native if found.architecture == "all"
                                  else found.architecture))
        return list(needed.values())


class DebianPackage(unittest.TestCase):
    """The package for this machine's own architecture; the classes below check the others'."""

    ARCHITECTURE = "amd64"
    EMULATOR = []  # what runs its program here

    def setUp(self):
        self.deb = os.path.join(PACKAGES, f"bigcalc_{project_version()}_{self.ARCHITECTURE}.deb")

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], check=True,
                              capture_output=True, text=True).stdout.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "bigcalc")
        self.assertEqual(self.field("Version"), project_version())
        self.assertEqual(self.field("Architecture"), self.ARCHITECTURE)
        self.assertEqual(self.field("Section"), "math")
        self.assertRegex(self.field("Maintainer"), r"^.+ <[^@ ]+@[^@ ]+>$")
        self.assertTrue(self.field("Description").startswith(
            "multiply and add two whole numbers of any length\n "))
        # Computed from the program's own needs, each with a version.
        depends = self.field("Depends")
        for library in ("libc6", "libstdc++6"):
            self.assertRegex(depends, rf"(^|, ){re.escape(library)} \(>= [^)]+\)")
        # Debian's own packages, as they are named on the package's architecture: not the cross
        # toolchain's copies (libc6-arm64-cross), nor a name tied to one architecture.
        self.assertNotRegex(depends, r"-cross\b|:")

    def unpacked(self):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
        return root

    def run_program(self, root):
        run = subprocess.run(self.EMULATOR + [os.path.join(root, "usr/bin/bigcalc")],
                             input=b"12\r34\r", capture_output=True, start_new_session=True,
                             timeout=PATIENCE)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertEqual(results(run.stdout), (b"408", b"46"))

    def test_unpacked_program_manual_page_and_documents(self):
        root = self.unpacked()
        self.run_program(root)
        with gzip.open(os.path.join(root, "usr/share/man/man1/bigcalc.1.gz"), "rt") as page:
            self.assertIn(".TH BIGCALC 1", page.read())
        docs = os.path.join(root, "usr/share/doc/bigcalc")
        with open(os.path.join(docs, "copyright")) as f:
            copyright_ = f.read()
        self.assertRegex(copyright_, r"^Format: https://www.debian.org/doc/packaging-manuals/"
                                     r"copyright-format/1.0/\n")
        self.assertIn("\nLicense: Expat\n Permission is hereby granted", copyright_)
        # The newest entry is this version, made from CHANGELOG.md.
        with gzip.open(os.path.join(docs, "changelog.gz"), "rt") as f:
            self.assertRegex(f.readline(),
                             rf"^bigcalc \({re.escape(project_version())}\) unstable;")

    def test_the_documents_and_what_points_to_them(self):
        """The README and the pages under doc/ that the manual page names are installed, their
        links whole; the licence is where --version says, and every installed file the manual
        page names is there."""
        root = self.unpacked()
        docs = os.path.join(root, "usr/share/doc/bigcalc")
        check_installed_documents(self, docs)
        version = subprocess.run(self.EMULATOR + [os.path.join(root, "usr/bin/bigcalc"),
                                                  "--version"], check=True, capture_output=True,
                                 text=True, timeout=PATIENCE).stdout
        licence = re.findall(r"/usr/\S*\w", version)
        self.assertEqual(licence, ["/usr/share/doc/bigcalc/copyright"])
        with gzip.open(os.path.join(root, "usr/share/man/man1/bigcalc.1.gz"), "rt") as page:
            source = page.read()
        named = re.findall(r"/usr/share/doc/bigcalc/\S*\w|\bdoc/\w+\.md|\bREADME\.md", source)
        self.assertIn("doc/terminal.md", named)
        for name in licence + named:
            with self.subTest(name):
                self.assertTrue(os.path.exists(
                    os.path.join(root, name[1:]) if name.startswith("/") else
                    os.path.join(docs, name)))

    @unittest.skipUnless(os.geteuid() == 0, "dpkg installs as root")
    def test_dpkg_installs_it_beside_its_architectures_own_packages(self):
        """Into a fresh root whose package database holds only what the package's Depends need,
        Debian's own packages for its architecture (libc6:arm64, not the cross toolchains'
        copies), taken from this machine's database. dpkg installs it only if they satisfy its
        Depends."""
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        database = os.path.join(root, "var/lib/dpkg")
        for directory in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(database, directory))
        shutil.copy("/var/lib/dpkg/arch", database)
        needed = InstalledPackages().needed_by(self.field("Depends"), self.ARCHITECTURE)
        with open(os.path.join(database, "status"), "w") as f:
            for package in needed:
                f.write(package.status)
        for package in needed:  # the files they hold are not there, and need not be
            open(os.path.join(database, "info", package.list_file), "w").close()
        install = subprocess.run(["dpkg", "--root", root, "--install", self.deb],
                                 capture_output=True, text=True)
        self.assertEqual((install.returncode, install.stderr), (0, ""), install.stdout)
        self.assertIn("\nStatus: install ok installed\n", subprocess.run(
            ["dpkg", "--root", root, "--status", "bigcalc"], check=True, capture_output=True,
            text=True).stdout)
        self.run_program(root)

    @unittest.skipUnless(shutil.which("lintian"), "needs lintian")
    def test_lintian_finds_no_error_or_warning(self):
        check = subprocess.run(["lintian", "--fail-on", "error,warning", self.deb],
                               capture_output=True, text=True)
        print(check.stdout, end="")
        self.assertEqual(check.returncode, 0, check.stdout)

    @unittest.skipUnless(shutil.which("hardening-check"), "needs hardening-check (devscripts)")
    def test_the_program_is_hardened(self):
        program = os.path.join(self.unpacked(), "usr/bin/bigcalc")
        report = subprocess.run(["hardening-check", program], capture_output=True,
                                text=True).stdout
        print(report, end="")
        for protection in ["Position Independent Executable", "Stack protected",
                           "Read-only relocations", "Immediate binding"]:
            self.assertRegex(report, rf"\n {protection}: yes\n")


class Arm64Package(DebianPackage):
    """Its program runs under qemu-user with Debian's arm64 libraries, those its Depends name
    (installed beside the system's own), rather than the cross toolchain's."""

    ARCHITECTURE = "arm64"
    EMULATOR = ["qemu-aarch64"]


class ArmhfPackage(DebianPackage):
    """32-bit ARM, with hardware floating point; run as the arm64 one is."""

    ARCHITECTURE = "armhf"
    EMULATOR = ["qemu-arm"]


class WindowsZip(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)
        name = f"bigcalc-{project_version()}-win64"
        with zipfile.ZipFile(os.path.join(PACKAGES, name + ".zip")) as z:
            z.extractall(self.root)
        self.folder = os.path.join(self.root, name)

    def test_holds_the_program_and_a_guide_with_windows_line_ends(self):
        self.assertEqual(sorted(os.listdir(self.folder)),
                         ["LICENSE.txt", "README.txt", "bigcalc.exe"])
        with open(os.path.join(self.folder, "LICENSE.txt"), "rb") as f:
            self.assertIn(b"the bigcalc developers\r\n", f.read())
        with open(os.path.join(self.folder, "README.txt"), "rb") as f:
            guide = f.read()
        self.assertIn(project_version().encode(), guide.splitlines()[0])
        self.assertEqual(guide.count(b"\n"), guide.count(b"\r\n"))
        self.assertGreater(guide.count(b"\r\n"), 10)

    def test_the_program_needs_only_what_windows_has(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                               os.path.join(self.folder, "bigcalc.exe")],
                              check=True, capture_output=True, text=True).stdout
        dlls = sorted(set(re.findall(r"DLL Name: (\S+)", dump)))
        self.assertEqual([d for d in dlls if d.lower() not in ("kernel32.dll", "msvcrt.dll")],
                         [])

    def test_the_program_runs_under_wine(self):
        console = WineConsole(os.path.join(self.folder, "bigcalc.exe"))
        self.addCleanup(console.close)
        console.wait_for(TEXT.PROMPT_A)
        console.type("12", "Enter")
        console.wait_for(TEXT.PROMPT_B.rstrip())
        console.type("34", "Enter")
        console.wait_for(TEXT.PRODUCT + "408")
        console.type("xy")
        screen = console.wait_for("ended-with-0")
        self.assertIn(TEXT.PRODUCT + "408" + TEXT.SUM + "46", screen)


if __name__ == "__main__":
    unittest.main()
