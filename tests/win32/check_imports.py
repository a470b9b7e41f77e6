#!/usr/bin/python3
"""The DLLs the program imports statically are all known DLLs of Windows 10:

    check_imports.py PROGRAM.exe

Windows loads a known DLL from System32 whatever lies beside the program;
any other static import it looks for in the program's own folder first,
where a Downloads folder may hold a planted copy. Such a DLL is loaded by
hand from System32 instead. The list is the KnownDLLs key of Windows 10
(HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs), with
ntdll.dll, which every process has before its imports.
"""
import sys

import pefile

KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "wow64.dll", "wow64win.dll",
    "ws2_32.dll", "ntdll.dll",
}


def main():
    pe = pefile.PE(sys.argv[1], fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    imported = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    unknown = [name for name in imported if name not in KNOWN_DLLS]
    print("imports: " + ", ".join(imported))
    if unknown:
        print("not known DLLs of Windows, so looked for beside the program first: " + ", ".join(unknown))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
