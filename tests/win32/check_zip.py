#!/usr/bin/python3
"""Makes the portable zip from a Windows build and checks what it holds.

    check_zip.py BUILD_DIR VERSION
"""
import os
import subprocess
import sys
import tempfile
import zipfile


def main():
    build, version = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["cpack", "-G", "ZIP", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                       check=True, stdout=subprocess.DEVNULL)
        archive = os.path.join(out, "quorvane-overlay-%s-windows-x64.zip" % version)
        with zipfile.ZipFile(archive) as packed:
            names = packed.namelist()
            if names != ["quorvane-overlay.exe"]:
                print("the zip holds %s" % names, file=sys.stderr)
                return 1
            size = packed.getinfo("quorvane-overlay.exe").file_size
            built = os.path.getsize(os.path.join(build, "src/platform/win32/quorvane-overlay.exe"))
            if size >= built:
                print("the executable in the zip is not stripped (%d bytes)" % size, file=sys.stderr)
                return 1
    print("the zip holds the stripped executable (%d bytes)" % size)
    return 0


if __name__ == "__main__":
    sys.exit(main())
