#!/usr/bin/env python3
"""Writes an mbox archive with Python's mailbox module, for the import tests.

usage: make_mbox.py OUT LABEL=COUNT...   each LABEL gets COUNT messages labelled "X-Gmail-Labels: LABEL"
(LABEL "-" gives messages without labels).  Every message has its own Message-ID, a body line that starts
with "From " (which mailbox escapes as ">From "), and every third one an attachment.
"""

import email.message
import email.utils
import mailbox
import sys


# One date for every message: the local zone is looked up once, not once a message.
DATE = email.utils.format_datetime(email.utils.localtime().replace(year=2024, month=5, day=6))


def message(label, n):
    msg = email.message.EmailMessage()
    msg["From"] = "Bob Sender <bob@example.org>"
    msg["To"] = "Alice <alice@example.org>"
    msg["Subject"] = "%s message %d" % (label, n)
    msg["Date"] = DATE
    msg["Message-ID"] = "<%s-%d@example.org>" % (label.replace(" ", "_"), n)
    if label != "-":
        msg["X-Gmail-Labels"] = label
    msg.set_content("Hello %d.\nFrom the archive, line two.\n" % n)
    if n % 3 == 0:
        msg.add_attachment(b"\x00\x01attachment bytes", maintype="application", subtype="octet-stream",
                           filename="a%d.bin" % n)
    return msg


def main():
    out, folders = sys.argv[1], sys.argv[2:]
    box = mailbox.mbox(out, create=True)
    box.lock()
    try:
        for entry in folders:
            label, count = entry.rsplit("=", 1)
            for n in range(int(count)):
                # mbox.add takes the message as it is; wrapping it in mboxMessage first deep-copied every
                # message, which was most of the time a large archive took.
                box.add(message(label, n))
        box.flush()
    finally:
        box.unlock()
        box.close()


if __name__ == "__main__":
    sys.exit(main())
