#!/usr/bin/env python3
"""Writes an address book for the contacts tests with python3-vobject: one vCard 3.0 file per contact in
FOLDER (a vdir, as khard reads it), and --single FILE with every card in one file.

The contacts cover what the reader must get right: several addresses, a family name alone, no name at all,
escaped separators in the name, non-ASCII text and names long enough that vobject folds their lines.
"""

import argparse
import os
import sys

import vobject

CONTACTS = [
    ("Anna", "Smith", ["anna@x.org", "a.smith@work.example"]),
    ("", "Brandt", ["brandt@x.org"]),
    ("", "", ["nobody@x.org"]),
    ("Jean-Luc", "O;Neil, Jr", ["jl@x.org"]),
    ("Zoë Åsa Müller-Lüdenscheidt von und zu Hohenberg-Ebersdorf am Großen Wannsee", "Ñandú", ["zoe@x.org"]),
    ("Daniel", "Lang", []),
    ("Mandy", "Hanson", ["mandy@example.org"]),
]


def card(index, given, family, emails):
    c = vobject.vCard()
    c.add("uid").value = "contact-%d" % index
    c.add("n").value = vobject.vcard.Name(family=family, given=given)
    c.add("fn").value = (given + " " + family).strip() or emails[0] if emails else "(none)"
    for address in emails:
        e = c.add("email")
        e.value = address
        e.type_param = "INTERNET"
    return c.serialize()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--single")
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    cards = [card(i, *contact) for i, contact in enumerate(CONTACTS)]
    for i, text in enumerate(cards):
        with open(os.path.join(args.folder, "%02d.vcf" % i), "w", encoding="utf-8", newline="") as out:
            out.write(text)
    if args.single:
        with open(args.single, "w", encoding="utf-8", newline="") as out:
            out.write("".join(cards))


if __name__ == "__main__":
    sys.exit(main())
