#!/usr/bin/env python3
"""Python's side of the mail benchmark; prints the number of messages, the seconds the work took and the
peak resident memory in KiB.

    python_mail_bench.py mime FOLDER    parse every .eml (policy default), decode every header and leaf part
    python_mail_bench.py mbox FILE      split the archive with mailbox.mbox and read each message's
                                        Message-ID, X-Gmail-Labels, From, To, Subject, Date and text body
"""
import mailbox
import os
import sys
import time
from email import policy
from email.parser import BytesParser


def mime(folder):
    raws = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            raws.append(f.read())
    parser = BytesParser(policy=policy.default)
    start = time.perf_counter()
    total = 0
    for raw in raws:
        message = parser.parsebytes(raw)
        for value in message.values():
            total += len(str(value))
        for part in message.walk():
            if part.is_multipart():
                continue
            for value in part.values():
                total += len(str(value))
            content = part.get_content()
            total += len(content)
    return time.perf_counter() - start, len(raws)


def mbox(path):
    start = time.perf_counter()
    box = mailbox.mbox(path, factory=lambda f: BytesParser(policy=policy.default).parse(f), create=False)
    total = 0
    count = 0
    for message in box:
        count += 1
        for name in ("Message-ID", "X-Gmail-Labels", "From", "To", "Subject", "Date"):
            total += len(str(message.get(name, "")))
        body = message.get_body(("plain", "html"))
        if body is not None:
            total += len(body.get_content())
    return time.perf_counter() - start, count


def peak_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


if __name__ == "__main__":
    seconds, count = mime(sys.argv[2]) if sys.argv[1] == "mime" else mbox(sys.argv[2])
    # The message count, the seconds of the work alone and the peak resident memory in KiB.
    print("%d %.6f %d" % (count, seconds, peak_kib()))
