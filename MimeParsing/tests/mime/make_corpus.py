#!/usr/bin/env python3
"""Writes a corpus of MIME messages made with Python's email package, and prints what Python's parser
(policy default) reads from each of them, for the MIME parser's peer test.

    make_corpus.py FOLDER      writes FOLDER/NAME.eml and prints one reading per message

A reading is a line "message NAME", one line "header NAME VALUE" per top-level field (the last value of
each, decoded by Python), and one line "leaf TYPE TRANSFER DISPOSITION FILENAME CID TEXT DATA" per leaf
part in document order, TEXT being the decoded text of a text part and DATA the decoded bytes.  Values
other than NAME and TYPE are hexadecimal UTF-8, "-" standing for none.
"""
import base64
import os
import random
import sys
from email import policy
from email.header import Header
from email.message import EmailMessage
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.parser import BytesParser

random.seed(27)  # Python draws the boundaries at random

PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")
GIF = base64.b64decode("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7")
PDF = b"%PDF-1.4\n" + bytes(range(256)) + b"\n%%EOF\n"


def encoded(text, charset):
    return Header(text, charset).encode()


def alternative_qp():
    m = EmailMessage()
    m["From"] = "Ann Example <ann@example.org>"
    m["To"] = "bob@example.org"
    m["Subject"] = "Alternative in quoted-printable"
    m.set_content("Caf\u00e9 cr\u00e8me = 3 \u20ac, a line long enough to be wrapped by the quoted-printable "
                  "encoder at seventy-six characters\nsecond line\n", cte="quoted-printable")
    m.add_alternative("<p>Caf\u00e9 <b>cr\u00e8me</b> = 3 \u20ac</p>\n", subtype="html", cte="quoted-printable")
    return m


def alternative_base64():
    m = EmailMessage()
    m["Subject"] = "Base64 alternative"
    m.set_content("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!\n", cte="base64")
    m.add_alternative("<div>\u041f\u0440\u0438\u0432\u0435\u0442</div>\n", subtype="html", cte="base64")
    return m


def related_twice():
    m = EmailMessage()
    m["Subject"] = "Related with two pictures"
    m.set_content("<html><body><img src=\"cid:logo@example\"> and <img src=\"cid:dot@example\"></body></html>\n",
                  subtype="html")
    m.add_related(PNG, "image", "png", cid="<logo@example>")
    m.add_related(GIF, "image", "gif", cid="<dot@example>")
    return m


def mixed_pdf():
    m = EmailMessage()
    m["Subject"] = "Report <attached> & more"
    m.set_content("See the report.\nThanks\n")
    m.add_attachment(PDF, maintype="application", subtype="pdf", filename="report.pdf")
    m.add_attachment(PNG, maintype="image", subtype="png", filename="photo.png")
    return m


def nested():
    # mixed( alternative( plain, related( html, picture with cid, inline picture without cid ) ),
    #        inline picture without cid, file )
    outer = MIMEMultipart("mixed")
    outer["Subject"] = "Nested"
    alternative = MIMEMultipart("alternative")
    alternative.attach(MIMEText("Plain version\n", "plain", "utf-8"))
    related = MIMEMultipart("related")
    related.attach(MIMEText("<p>HTML version <img src=\"cid:pic1\"></p>", "html", "utf-8"))
    picture = MIMEImage(PNG, "png")
    picture["Content-ID"] = "<pic1>"
    related.attach(picture)
    anonymous = MIMEImage(GIF, "gif")
    anonymous["Content-Disposition"] = "inline"
    related.attach(anonymous)
    alternative.attach(related)
    outer.attach(alternative)
    second = MIMEImage(PNG, "png")
    second["Content-Disposition"] = "inline"
    outer.attach(second)
    outer.attach(MIMEApplication(b"\x00\x01\x02 zip bytes", "zip", Name="archive.zip"))
    return outer


def header_charsets():
    m = MIMEText("Body in latin1: \u00e9t\u00e9\n", "plain", "iso-8859-1")
    m["From"] = encoded("J\u00fcrgen M\u00fcller", "iso-8859-1") + " <juergen@example.de>"
    m["To"] = encoded("\u0418\u0432\u0430\u043d", "cp1251") + " <ivan@example.ru>"
    m["Subject"] = encoded("\u65e5\u672c\u8a9e\u306e\u4ef6\u540d", "iso-2022-jp")
    m["X-Latin1"] = encoded("Gr\u00fc\u00df Gott", "latin1")
    m["X-Cp1252"] = encoded("\u201cquoted\u201d \u20ac", "cp1252")
    m["X-Utf8"] = encoded("\u00fcber \U0001F600 smile", "utf-8")
    m["X-Mixed"] = "Re: " + encoded("\u00e9l\u00e8ve", "utf-8") + " and " + encoded("na\u00efve", "iso-8859-1")
    return m


def folded_headers():
    m = EmailMessage()
    m["Subject"] = ("A long subject with \u00fcmlauts that Python folds over several lines because it is far "
                    "longer than the seventy-eight characters a line may hold")
    m["X-Long"] = "word " * 30
    m["Received"] = "from first.example by relay.example; Mon, 1 Jan 2024 10:00:00 +0000"
    m.set_content("short body\n")
    raw = m.as_bytes(policy=policy.default)
    # A second Received field: the parser keeps the last one.
    return raw.replace(b"Received:", b"Received: from second.example by relay.example\nReceived:", 1)


def latin1_single_part():
    # The charset of a single-part message is not consulted: its bytes are read as UTF-8.
    m = MIMEText("d\u00e9j\u00e0 vu\n", "plain", "iso-8859-1")
    m.replace_header("Content-Transfer-Encoding", "quoted-printable")
    m.set_payload("d=E9j=E0 vu\n")
    m["Subject"] = "Latin-1 single part"
    return m


def text_attachment_7bit():
    m = EmailMessage()
    m["Subject"] = "Text file sent as 7bit"
    m.set_content("Body\n")
    m.add_attachment("notes in plain text\n", filename="notes.txt", cte="7bit")
    m.add_attachment(b"kept", maintype="application", subtype="octet-stream", filename="kept.bin")
    return m


def rfc2231_filename():
    m = EmailMessage()
    m["Subject"] = "Non-ASCII file name"
    m.set_content("Body\n")
    m.add_attachment(b"data", maintype="application", subtype="octet-stream", filename="na\u00efve r\u00e9sum\u00e9.bin")
    return m


def html_single_part():
    m = EmailMessage()
    m["Subject"] = "Only HTML"
    m.set_content("<html><body><h1>Title</h1></body></html>\n", subtype="html")
    return m


def file_names_message(disposition_lines, content_type="application/pdf"):
    """A mixed message of a short text and one base64 file whose name is written as given."""
    body = base64.encodebytes(PDF).decode("ascii").replace("\n", "\r\n")
    return ("From: a@b.test\r\nSubject: Names\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"NAMES\"\r\n\r\n"
            "--NAMES\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSee the file.\r\n"
            "--NAMES\r\nContent-Type: " + content_type + "\r\nContent-Transfer-Encoding: base64\r\n"
            + disposition_lines + "\r\n\r\n" + body + "--NAMES--\r\n").encode("ascii")


def rfc2231_utf8():
    return file_names_message("Content-Disposition: attachment; filename*=UTF-8''R%C3%A9sum%C3%A9.pdf")


def rfc2231_continuations():
    # Latin-1 bytes across three sections, the last one not encoded and quoted, folded over lines.
    return file_names_message("Content-Disposition: attachment;\r\n filename*0*=ISO-8859-1'fr'R%E9;\r\n"
                              " filename*1*=sum%E9%20de;\r\n filename*2=\" l'ann\\\"ee.pdf\"")


def rfc2231_text_file():
    # A text file named only the RFC 2231 way is still a file, not more body text.
    return file_names_message("Content-Disposition: attachment; filename*=utf-8''notes%20%C3%A9t%C3%A9.txt",
                              "text/plain; charset=utf-8")


def rfc2231_content_type_name():
    return file_names_message("Content-Disposition: attachment",
                              "application/pdf; name*=utf-8''%E2%82%AC-invoice.pdf")


def encoded_word_filename():
    return file_names_message("Content-Disposition: attachment;\r\n"
                              " filename=\"=?UTF-8?B?UsOpc3Vtw6k=?= =?iso-8859-1?q?_f=FCr.pdf?=\"")


def quoted_semicolon_filename():
    return file_names_message("Content-Disposition: attachment; filename=\"a;b.pdf\"; size=300")


MESSAGES = {
    "alternative-qp": alternative_qp,
    "alternative-base64": alternative_base64,
    "related-twice": related_twice,
    "mixed-pdf": mixed_pdf,
    "nested": nested,
    "header-charsets": header_charsets,
    "folded-headers": folded_headers,
    "latin1-single-part": latin1_single_part,
    "text-attachment-7bit": text_attachment_7bit,
    "rfc2231-filename": rfc2231_filename,
    "html-single-part": html_single_part,
    "rfc2231-utf8": rfc2231_utf8,
    "rfc2231-continuations": rfc2231_continuations,
    "rfc2231-text-file": rfc2231_text_file,
    "rfc2231-content-type-name": rfc2231_content_type_name,
    "encoded-word-filename": encoded_word_filename,
    "quoted-semicolon-filename": quoted_semicolon_filename,
}


def hexed(value):
    if value is None:
        return "-"
    if isinstance(value, str):
        value = value.encode("utf-8")
    return value.hex() if value else "="


def reading(name, raw):
    message = BytesParser(policy=policy.default).parsebytes(raw)
    lines = ["message " + name]
    for field in dict.fromkeys(key.lower() for key in message.keys()):
        lines.append("header %s %s" % (field, hexed(str(message.get_all(field)[-1]))))
    for part in message.walk():
        if part.is_multipart():
            continue
        text = part.get_content() if part.get_content_maintype() == "text" else None
        lines.append("leaf %s %s %s %s %s %s %s" % (
            part.get_content_type(), hexed(part.get("Content-Transfer-Encoding", "7bit").lower()),
            hexed(part.get_content_disposition()), hexed(part.get_filename()), hexed(part["Content-ID"]),
            hexed(text), hexed(part.get_payload(decode=True))))
    return lines


def main():
    folder = sys.argv[1]
    for name, make in MESSAGES.items():
        made = make()
        raw = made if isinstance(made, bytes) else made.as_bytes(policy=policy.default.clone(linesep="\r\n")
                                                                   if name == "mixed-pdf" else policy.default)
        with open(os.path.join(folder, name + ".eml"), "wb") as out:
            out.write(raw)
        print("\n".join(reading(name, raw)))


if __name__ == "__main__":
    main()
