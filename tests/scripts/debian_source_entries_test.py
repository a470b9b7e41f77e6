#!/usr/bin/python3
"""The deb-src entries derived from a machine's apt sources, over a table of
source files as Debian writes them (the installer and debootstrap write the
one-line sources.list, newer systems deb822 .sources files)."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/debian-source-entries.py")
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
MAIN = "Types: deb-src\nURIs: http://deb.example/debian\nSuites: bookworm\nComponents: main\n"

CASES = [
    # (name, {path under etc/apt: text}, the entries printed, or None for the refusal)
    ("one-line without deb-src", {"sources.list": "deb http://deb.example/debian bookworm main\n"
                                                  "deb http://deb.example/debian-security bookworm-security main\n"},
     MAIN),
    ("one-line with deb-src", {"sources.list": "# the installer's\ndeb http://deb.example/debian bookworm main\n"
                                               "deb-src http://deb.example/debian bookworm main\n"}, MAIN),
    ("one-line with options", {"sources.list.d/a.list": "deb [arch=amd64 signed-by=%s] http://deb.example/debian "
                                                        "bookworm main contrib\n" % KEYRING},
     "Types: deb-src\nURIs: http://deb.example/debian\nSuites: bookworm\nComponents: main contrib\n"
     "Signed-By: %s\n" % KEYRING),
    ("deb822", {"sources.list.d/debian.sources":
                "Types: deb\nURIs: http://deb.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\n"
                "Signed-By: %s\n\nTypes: deb\nURIs: http://deb.example/debian-security\n"
                "Suites: bookworm-security\nComponents: main\nSigned-By: %s\n" % (KEYRING, KEYRING)},
     "Types: deb-src\nURIs: http://deb.example/debian\nSuites: bookworm bookworm-updates\nComponents: main\n"
     "Signed-By: %s\n" % KEYRING),
    ("both forms of one archive", {"sources.list": "deb http://deb.example/debian bookworm main\n",
                                   "sources.list.d/debian.sources":
                                   "Types: deb\nURIs: http://deb.example/debian\nSuites: bookworm\n"
                                   "Components: main\nSigned-By: %s\n" % KEYRING},
     MAIN + "Signed-By: %s\n" % KEYRING),
    ("a disabled stanza", {"sources.list.d/debian.sources": "Enabled: no\nTypes: deb\nURIs: http://deb.example/debian\n"
                                                             "Suites: bookworm\nComponents: main\n"}, None),
    ("security only", {"sources.list": "deb http://deb.example/debian-security bookworm-security main\n"}, None),
    ("none", {}, None),
]


class DebianSourceEntries(unittest.TestCase):
    def test_table(self):
        for name, files, printed in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "etc/apt/sources.list.d"))
                for path, text in files.items():
                    with open(os.path.join(root, "etc/apt", path), "w") as f:
                        f.write(text)
                result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
                if printed is None:
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn("nothing to fetch the source package from", result.stderr)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, printed)


if __name__ == "__main__":
    unittest.main()
