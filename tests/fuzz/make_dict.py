#!/usr/bin/env python3
"""Writes the libFuzzer dictionary of the fuzz targets: every field key of
the schema, bare and as a JSON member name, followed by the entries of a
hand-written extra file (the words the client looks for in replies).

usage: make_dict.py SCHEMA_DIR EXTRA_DICT OUTPUT
"""
import pathlib
import sys
import tomllib


def keys(node, found):
    if isinstance(node, dict):
        for name, value in node.items():
            if name == "fields" and isinstance(value, list):
                for field in value:
                    if isinstance(field, str) and field.split():
                        found.add(field.split()[0])
            else:
                keys(value, found)
    elif isinstance(node, list):
        for item in node:
            keys(item, found)


def main():
    schema, extra, output = (pathlib.Path(a) for a in sys.argv[1:4])
    found = set()
    for path in sorted(schema.glob("*.toml")):
        with path.open("rb") as fh:
            keys(tomllib.load(fh), found)
    lines = ["# Made by tests/fuzz/make_dict.py from schema/; do not edit."]
    for key in sorted(found):
        lines.append('"%s"' % key)
        lines.append('"\\"%s\\":"' % key)
        lines.append('"%s."' % key)
    lines.append(extra.read_text().rstrip("\n"))
    output.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
