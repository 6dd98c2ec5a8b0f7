#!/usr/bin/env python3
"""The MIME corpus of the mail benchmark, made with Python's email package.

    make_bench_corpus.py FOLDER COUNT     writes FOLDER/00000.eml ... in five kinds, in turn

Kinds: alternative (quoted-printable plain and HTML, a few KiB), mixed with a 120 KiB PDF, related HTML with
three pictures, nested mixed( alternative( plain, related ), file ), and plain text in ISO 8859-1 with
encoded-word headers.
"""
import os
import random
import sys
from email import policy
from email.header import Header
from email.message import EmailMessage

random.seed(27)
WORDS = ("caf\u00e9 mail board message terminal reply forward \u00fcber na\u00efve r\u00e9sum\u00e9 the of and "
         "to a in is that it for on with as was").split()


def text(words):
    lines, line = [], []
    for _ in range(words):
        line.append(random.choice(WORDS))
        if len(line) == 12:
            lines.append(" ".join(line))
            line = []
    lines.append(" ".join(line))
    return "\n".join(lines) + "\n"


def blob(size):
    return bytes(random.getrandbits(8) for _ in range(size))


PDF = blob(120 * 1024)
PICTURES = [blob(30 * 1024) for _ in range(3)]


def base(n, subject):
    m = EmailMessage()
    m["From"] = "Sender %d <sender%d@example.org>" % (n, n)
    m["To"] = "Reader <reader@example.org>"
    m["Subject"] = subject
    m["Message-ID"] = "<bench-%d@example.org>" % n
    m["Date"] = "Mon, 1 Jan 2024 10:00:00 +0000"
    return m


def alternative(n):
    m = base(n, "Alternative %d \u00fcber" % n)
    body = text(600)
    m.set_content(body, cte="quoted-printable")
    m.add_alternative("<html><body><p>" + body.replace("\n", "</p><p>") + "</p></body></html>\n",
                      subtype="html", cte="quoted-printable")
    return m


def mixed(n):
    m = base(n, "Report %d" % n)
    m.set_content(text(200))
    m.add_attachment(PDF, maintype="application", subtype="pdf", filename="report-%d.pdf" % n)
    return m


def related(n):
    m = base(n, "Pictures %d" % n)
    html = "<html><body>" + "".join('<img src="cid:pic%d@x">' % i for i in range(3)) + text(300) + "</body></html>"
    m.set_content(html, subtype="html")
    for i, picture in enumerate(PICTURES):
        m.add_related(picture, "image", "png", cid="<pic%d@x>" % i)
    return m


def nested(n):
    m = base(n, "Nested %d" % n)
    m.set_content(text(300))
    m.add_alternative("<p>" + text(300) + "</p>", subtype="html")
    html = m.get_payload()[1]
    html.add_related(PICTURES[0], "image", "png", cid="<inner@x>")
    m.make_mixed()
    m.add_attachment(PICTURES[1], maintype="application", subtype="octet-stream", filename="data.bin")
    return m


def latin1(n):
    m = base(n, "x")
    m.replace_header("Subject", Header("R\u00e9sum\u00e9 %d \u00fcber alles" % n, "iso-8859-1").encode())
    m.set_content(text(400), charset="iso-8859-1", cte="quoted-printable")
    return m


KINDS = [alternative, mixed, related, nested, latin1]


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        with open(os.path.join(folder, "%05d.eml" % n), "wb") as out:
            out.write(KINDS[n % len(KINDS)](n).as_bytes(policy=policy.default))


if __name__ == "__main__":
    main()
