#!/usr/bin/python3
"""Reads the icon, version and manifest resources back from the built program.

    check_resources.py quorvane-overlay.exe VERSION

VERSION is the project's, major.minor.patch.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def entries(pe, kind):
    """{(id, language): data} of one resource type."""
    found = {}
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != kind:
            continue
        for name_entry in type_entry.directory.entries:
            for language_entry in name_entry.directory.entries:
                data = language_entry.data.struct
                found[(name_entry.id, language_entry.id)] = pe.get_data(data.OffsetToData, data.Size)
    return found


def check_icons(pe):
    groups = entries(pe, RT_GROUP_ICON)
    check(list(groups) == [(32512, 1033)], "icon groups: %s" % list(groups))
    if (32512, 1033) not in groups:
        return
    group = groups[(32512, 1033)]
    _, kind, count = struct.unpack_from("<HHH", group)
    check(kind == 1, "the group is no icon group")
    icons = entries(pe, RT_ICON)
    sizes = []
    for index in range(count):
        width, height, _, _, _, bits, _, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        sizes.append((width, height))
        check(bits == 32, "image %d has %d bits per pixel" % (index, bits))
        image = next((data for (number, _), data in icons.items() if number == icon_id), b"")
        check(image.startswith(b"\x89PNG\r\n\x1a\n"), "image %d is not stored as PNG" % index)
    # The directory records the 256-pixel image as 0 x 0.
    check(sizes == [(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (0, 0)], "icon sizes: %s" % sizes)


def check_version(pe, version):
    major, minor, patch = (int(part) for part in version.split("."))
    fixed = pe.VS_FIXEDFILEINFO[0]
    packed = (major << 16 | minor, patch << 16)
    check((fixed.FileVersionMS, fixed.FileVersionLS) == packed, "file version")
    check((fixed.ProductVersionMS, fixed.ProductVersionLS) == packed, "product version")
    check(fixed.FileFlags == 0, "file flags")
    check(fixed.FileOS == 0x00040004, "operating system %#x" % fixed.FileOS)
    check(fixed.FileType == 1, "file type")
    tables = [table for info in pe.FileInfo[0] if info.Key == b"StringFileInfo" for table in info.StringTable]
    check([table.LangID for table in tables] == [b"000004b0"], "string tables: %s" % [t.LangID for t in tables])
    text = version.encode("ascii")
    expected = {b"CompanyName": b"quorvane", b"FileDescription": b"Quorvane Overlay", b"FileVersion": text,
                b"ProductName": b"Quorvane Overlay", b"ProductVersion": text}
    if tables:
        check(dict(tables[0].entries) == expected, "strings: %s" % tables[0].entries)
    translations = [var.entry for info in pe.FileInfo[0] if info.Key == b"VarFileInfo" for var in info.Var]
    check([{key: str(value, "ascii") if isinstance(value, bytes) else value for key, value in entry.items()}
           for entry in translations] == [{b"Translation": "0x0000 0x04b0"}], "translation: %s" % translations)


def check_manifest(pe):
    manifests = entries(pe, RT_MANIFEST)
    check([number for number, _ in manifests] == [1], "manifests: %s" % list(manifests))
    if not manifests:
        return
    root = ElementTree.fromstring(next(iter(manifests.values())))
    namespace = "{urn:schemas-microsoft-com:asm.v1}"
    children = [child.tag for child in root]
    check(children == [namespace + "dependency"], "the manifest carries more than the dependency: %s" % children)
    identities = root.findall("%sdependency/%sdependentAssembly/%sassemblyIdentity" % (namespace, namespace, namespace))
    check(len(identities) == 1, "dependencies: %d" % len(identities))
    if identities:
        check(identities[0].attrib == {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                                       "version": "6.0.0.0", "processorArchitecture": "*",
                                       "publicKeyToken": "6595b64144ccf1df", "language": "*"},
              "dependency: %s" % identities[0].attrib)


def main():
    pe = pefile.PE(sys.argv[1])
    check(pe.OPTIONAL_HEADER.Subsystem == 2, "not a windowed (GUI-subsystem) program")
    check_icons(pe)
    check_version(pe, sys.argv[2])
    check_manifest(pe)
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
