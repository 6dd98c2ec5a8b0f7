#!/usr/bin/env python3
"""Writes a tar.gz that the self-installer must refuse, or one without the program.

    hostile_archive.py KIND OUT [SIZE]

KIND is one of: traversal (a name with ".."), absolute (a name from "/"), link-out (a symbolic link to a
folder above the tree), hardlink-out (a hard link to a name with ".."), device (a character device),
no-program (a tree with BUILD but no bin/tavren-terminal), bomb (a whole tree plus SIZE bytes of zeros,
which gzip packs into about a thousandth of that).
"""
import io
import sys
import tarfile


def add_file(archive, name, data=b"x", mode=0o755):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mode = mode
    archive.addfile(info, io.BytesIO(data))


class Zeros(io.RawIOBase):
    def readable(self):
        return True

    def readinto(self, buffer):
        buffer[:] = bytes(len(buffer))
        return len(buffer)


def add_folder(archive, name):
    info = tarfile.TarInfo(name)
    info.type = tarfile.DIRTYPE
    info.mode = 0o755
    archive.addfile(info)


def main():
    kind, out = sys.argv[1], sys.argv[2]
    with tarfile.open(out, "w:gz", format=tarfile.GNU_FORMAT) as archive:
        add_folder(archive, "tavren-terminal")
        add_folder(archive, "tavren-terminal/bin")
        add_file(archive, "tavren-terminal/BUILD", b"900\n", 0o644)
        if kind != "no-program":
            add_file(archive, "tavren-terminal/bin/tavren-terminal", b"#!/bin/sh\n")
        if kind == "traversal":
            add_file(archive, "tavren-terminal/../../escaped")
        elif kind == "absolute":
            add_file(archive, "/tmp/tavren-absolute-entry")
        elif kind == "link-out":
            info = tarfile.TarInfo("tavren-terminal/share")
            info.type = tarfile.SYMTYPE
            info.linkname = "../.."
            archive.addfile(info)
        elif kind == "hardlink-out":
            info = tarfile.TarInfo("tavren-terminal/passwd")
            info.type = tarfile.LNKTYPE
            info.linkname = "../../etc/passwd"
            archive.addfile(info)
        elif kind == "device":
            info = tarfile.TarInfo("tavren-terminal/null")
            info.type = tarfile.CHRTYPE
            info.devmajor, info.devminor = 1, 3
            archive.addfile(info)
        elif kind == "bomb":
            info = tarfile.TarInfo("tavren-terminal/share/zeros")
            info.size = int(sys.argv[3])
            info.mode = 0o644
            archive.addfile(info, io.BufferedReader(Zeros(), 1 << 20))


if __name__ == "__main__":
    main()
