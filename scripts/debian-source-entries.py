#!/usr/bin/python3
"""Prints the deb-src entries, in the deb822 form, of the Debian archives a
machine installs from, so that a source package can be fetched through a
private apt configuration without touching the machine's own.

    debian-source-entries.py [ROOT]     (ROOT is / unless given)

Reads ROOT/etc/apt/sources.list and ROOT/etc/apt/sources.list.d/*.list (the
one-line form) and *.sources (deb822). Every enabled "deb" or "deb-src"
entry of an archive other than the security one gives one deb-src entry;
the security archive is left out (it holds only the packages it patched).
With none, one line on standard error says what is missing, and the exit
status is 1.
"""
import glob
import os
import sys


def one_line_entries(text):
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        kind, _, rest = line.partition(" ")
        if kind not in ("deb", "deb-src"):
            continue
        options = {}
        rest = rest.strip()
        if rest.startswith("["):
            inside, _, rest = rest[1:].partition("]")
            for option in inside.split():
                name, _, value = option.partition("=")
                options[name.lower()] = value
        fields = rest.split()
        if len(fields) < 2:
            continue
        yield {"uris": [fields[0]], "suites": [fields[1]], "components": fields[2:],
               "signed-by": options.get("signed-by", "")}


def deb822_entries(text):
    for stanza in text.replace("\r", "").split("\n\n"):
        fields = {}
        name = None
        for line in stanza.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and name:
                fields[name] += "\n" + line.strip()
                continue
            name, _, value = line.partition(":")
            name = name.strip().lower()
            fields[name] = value.strip()
        if fields.get("enabled", "yes").lower() == "no":
            continue
        if not set(fields.get("types", "").split()) & {"deb", "deb-src"}:
            continue
        yield {"uris": fields.get("uris", "").split(), "suites": fields.get("suites", "").split(),
               "components": fields.get("components", "").split(), "signed-by": fields.get("signed-by", "")}


def source_entries(root):
    apt = os.path.join(root, "etc/apt")
    found = []
    for path in [os.path.join(apt, "sources.list")] + sorted(glob.glob(os.path.join(apt, "sources.list.d/*.list"))):
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                found += one_line_entries(f.read())
    for path in sorted(glob.glob(os.path.join(apt, "sources.list.d/*.sources"))):
        with open(path, encoding="utf-8", errors="replace") as f:
            found += deb822_entries(f.read())
    # One entry an archive, suites and components, however many forms name
    # it; the key that one of them names is kept.
    signed_by = {}
    for entry in found:
        suites = [s for s in entry["suites"] if not s.endswith("-security") and not s.endswith("/updates")]
        if not entry["uris"] or not suites or not entry["components"]:
            continue
        key = (tuple(entry["uris"]), tuple(suites), tuple(entry["components"]))
        if not signed_by.get(key):
            signed_by[key] = entry["signed-by"]
    return [key + (key_file,) for key, key_file in signed_by.items()]


def deb822(entries):
    stanzas = []
    for uris, suites, components, signed_by in entries:
        lines = ["Types: deb-src", "URIs: " + " ".join(uris), "Suites: " + " ".join(suites),
                 "Components: " + " ".join(components)]
        if signed_by:
            # A key given inline keeps its continuation lines indented.
            lines.append("Signed-By: " + "\n ".join(signed_by.split("\n")))
        stanzas.append("\n".join(lines))
    return "\n\n".join(stanzas) + "\n"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "/"
    entries = source_entries(root)
    if not entries:
        print("no Debian archive other than the security one in %s's apt sources (%s and %s): "
              "nothing to fetch the source package from" % (root, "etc/apt/sources.list", "etc/apt/sources.list.d/"),
              file=sys.stderr)
        return 1
    sys.stdout.write(deb822(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
