"""Writes a compile database that names each source file of a unity build with its unit's command.

The build's compile_commands.json lists the units (CMakeFiles/<target>.dir/Unity/unity_*.cxx), not the
files they include, so clang-tidy would have to guess a library file's flags.  Usage:
    unity-compile-commands.py BUILD_DIR OUT_DIR
"""
import json
import pathlib
import re
import sys

include = re.compile(r'^#include "(.+)"$', re.MULTILINE)


def expanded(entries):
    for entry in entries:
        unit = pathlib.Path(entry["directory"], entry["file"])
        if unit.suffix not in (".cxx", ".c") or unit.parent.name != "Unity":
            yield entry
            continue
        for source in include.findall(unit.read_text()):
            command = entry["command"].replace(entry["file"], source)
            yield {"directory": entry["directory"], "command": command, "file": source}


def main(build_dir, out_dir):
    entries = json.loads(pathlib.Path(build_dir, "compile_commands.json").read_text())
    out = pathlib.Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    (out / "compile_commands.json").write_text(json.dumps(list(expanded(entries)), indent=1))


if __name__ == "__main__":
    main(*sys.argv[1:3])
