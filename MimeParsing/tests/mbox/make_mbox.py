#!/usr/bin/env python3
"""Writes mbox archives for the mbox reader's peer tests and reads them back with Python's mailbox.

    make_mbox.py labels OUT     messages made with the email package and added with mailbox.mbox (mboxo:
                                body lines that begin with "From " are quoted), one per label case
    make_mbox.py crlf OUT       the same archive with CR LF line ends
    make_mbox.py big OUT N      N messages from templates, written straight to the file
    make_mbox.py long OUT       messages with a label, a Message-ID and a body line longer than 64 KiB
    make_mbox.py read IN        Python mailbox's reading of IN: "count N", then per message in file order
                                "message MESSAGE-ID CRC32 LENGTH FOLDER" ("-" when the message has no
                                Message-ID); FOLDER is the X-Test-Folder header, where the test says which
                                folder the message's labels must choose
    make_mbox.py fields IN      the email package's (policy default) decoding of each message of IN:
                                "fields FROM-NAME FROM-ADDRESS TO-ADDRESS SUBJECT DATE PLAIN-BODY", the
                                date in seconds since 1970 and the texts in hexadecimal UTF-8 ("=" empty)

Every message carries X-Test-Folder, the folder that its X-Gmail-Labels must lead to.
"""
import mailbox
import random
import re
import sys
import zlib
from email import policy
from email.message import EmailMessage
from email.parser import BytesParser
from email.utils import parseaddr, parsedate_to_datetime

# (X-Gmail-Labels value or None, folder the import must choose)
LABEL_CASES = [
    (None, "Imported"),
    ("Inbox", "Inbox"),
    ("Sent,Inbox", "Sent"),
    ("Inbox,Category Promotions", "Inbox"),
    ("Work,Inbox", "Work"),
    ("Inbox, Work", "Work"),
    ("Archived,Opened", "Imported"),
    ("IMAP_$NotJunk,Starred", "Starred"),
    ("Important,Category Updates", "Imported"),
    ("Family/Kids, Unread", "Family/Kids"),
    ("Trips,", "Trips"),
    (",Inbox", "Inbox"),
    ("Forward to me@example.org,Spam", "Spam"),
    ("Drafts,Sent", "Drafts"),
    ("Chat", "Chat"),
    ("Caf\u00e9 \u2615,Inbox", "Caf\u00e9 \u2615"),
    ("Trash,Muted", "Trash"),
]


def labelled_messages():
    messages = []
    for index, (labels, folder) in enumerate(LABEL_CASES):
        if not folder.isascii():
            continue  # the email package would write the label as an encoded word
        m = EmailMessage()
        m["From"] = "Sender %d <sender%d@example.org>" % (index, index)
        m["To"] = "Reader <reader@example.org>"
        m["Subject"] = "Message %d \u00fcber labels" % index
        m["Date"] = "Mon, %d Jan 2024 10:%02d:00 +0100" % (index + 1, index)
        if index % 5 != 3:
            m["Message-ID"] = "<labels-%d@example.org>" % index
        if labels is not None:
            m["X-Gmail-Labels"] = labels
        m["X-Test-Folder"] = folder
        body = "Line one of %d\nFrom the start of a line, quoted by mboxo\n\nFrom here on it is the end.\n" % index
        if index % 3 == 0:
            m.set_content(body, cte="quoted-printable")
        else:
            m.set_content(body)
        if index % 4 == 0:
            m.add_attachment(bytes(range(64)), maintype="application", subtype="octet-stream",
                             filename="data%d.bin" % index)
        messages.append(m)
    return messages


def write_labels(path):
    box = mailbox.mbox(path, create=True)
    for message in labelled_messages():
        box.add(message)
    box.flush()
    box.close()


def write_crlf(path):
    write_labels(path + ".lf")
    with open(path + ".lf", "rb") as source, open(path, "wb") as out:
        out.write(source.read().replace(b"\n", b"\r\n"))


def write_long(path):
    box = mailbox.mbox(path, create=True)
    long_label = "L" * 100000
    for index, (labels, message_id, folder) in enumerate([
            ("Inbox," + long_label, "<short-1@example.org>", long_label),
            (None, "<" + "i" * 100000 + "@example.org>", "Imported"),
            ("Work", "<short-3@example.org>", "Work")]):
        m = EmailMessage()
        m["From"] = "Sender %d <sender%d@example.org>" % (index, index)
        m["Subject"] = "Long lines %d" % index
        m["Message-ID"] = message_id
        if labels is not None:
            m["X-Gmail-Labels"] = labels
        m["X-Test-Folder"] = folder
        m.set_content("Before\n" + "x" * 100000 + " Mon\nAfter\n")
        box.add(m)
    box.flush()
    box.close()


TEMPLATE = (
    "From sender{n}@example.org {weekday} Jan  {day} 10:00:00 2024\n"
    "From: Sender {n} <sender{n}@example.org>\n"
    "To: reader@example.org\n"
    "Subject: Archive message {n}\n"
    "Date: {weekday}, {day} Jan 2024 10:00:00 +0000\n"
    "{idline}"
    "{labelline}"
    "X-Test-Folder: {folder}\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "\n"
    "Body of message {n}.\n"
    ">From the archive, quoted\n"
    "{filler}"
    "\n"
)


def write_big(path, count):
    random.seed(27)
    weekdays = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        for n in range(count):
            labels, folder = LABEL_CASES[n % len(LABEL_CASES)]
            out.write(TEMPLATE.format(
                n=n, weekday=weekdays[n % 7], day=n % 28 + 1,
                idline="" if n % 11 == 5 else "Message-ID: <big-%d@example.org>\n" % n,
                labelline="" if labels is None else "X-Gmail-Labels: %s\n" % labels,
                folder=folder,
                filler="word " * random.randrange(0, 40) + "\n"))


def header(block, name):
    found = re.search(rb"^" + name + rb":[ \t]*(.*?)[ \t]*\r?$", block, re.MULTILINE | re.IGNORECASE)
    return found.group(1) if found else None


def read(path):
    box = mailbox.mbox(path, create=False)
    lines = []
    keys = list(box.keys())
    lines.append("count %d" % len(keys))
    for key in keys:
        raw = box.get_bytes(key)
        block = re.split(rb"\r?\n\r?\n", raw, maxsplit=1)[0]
        message_id = header(block, b"Message-ID")
        folder = header(block, b"X-Test-Folder") or b"-"
        lines.append("message %s %d %d %s" % (
            message_id.decode() if message_id else "-", zlib.crc32(raw), len(raw), folder.hex()))
    sys.stdout.write("\n".join(lines) + "\n")


def hexed(text):
    return text.encode("utf-8").hex() or "="


def fields(path):
    box = mailbox.mbox(path, factory=lambda f: BytesParser(policy=policy.default).parse(f), create=False)
    lines = []
    for message in box:
        name, address = parseaddr(str(message["From"]))
        _, to_address = parseaddr(str(message["To"]))
        date = int(parsedate_to_datetime(str(message["Date"])).timestamp())
        body = message.get_body(("plain",))
        lines.append("fields %s %s %s %s %d %s" % (
            hexed(name), hexed(address), hexed(to_address), hexed(str(message["Subject"])), date,
            hexed(body.get_content() if body is not None else "")))
    sys.stdout.write("\n".join(lines) + "\n")


def main():
    command = sys.argv[1]
    if command == "labels":
        write_labels(sys.argv[2])
    elif command == "crlf":
        write_crlf(sys.argv[2])
    elif command == "big":
        write_big(sys.argv[2], int(sys.argv[3]))
    elif command == "long":
        write_long(sys.argv[2])
    elif command == "read":
        read(sys.argv[2])
    elif command == "fields":
        fields(sys.argv[2])


if __name__ == "__main__":
    main()
