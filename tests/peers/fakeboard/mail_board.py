#!/usr/bin/env python3
"""The scripted Tavren board of scripted_board.py with its mail front end, for the mail-session tests.

Same Telnet login, marker, framing, recording (--record) and ending as scripted_board.py; the front end
is TAVREN-MAIL and the board answers the mail requests:

  * after the login it sends the marker and {"type":"unreadCount","count":--unread};
  * "userList" -> "userList"; "inbox", "sent", "trash", "junk", "folder" -> "emailList" of --emails entries
    of --total on the board (--threads pairs them into conversations);
  * "readRaw" -> "rawSource" for the id, then one binary packet with a small message;
  * "uploadToken" -> "uploadToken" with --upload-token and the path "/upload" (on --upload-port when given,
    for the composer's tests against the upload sink);
  * "read" -> "emailDetail" whose page shows two inline pictures, then one binary packet per picture;
  * "readRaw" for id 999 -> the raw source of message 998 instead (a board that answers for another one);
  * "folders", "thread", "deleteFolder", "getAccountStatus", "send", "requestEmailAccess",
    "getEmailSettings", "setEmailSettings", "mailUsage" -> their events (every event the client knows); the
    account's answers follow --email-address, --forward-to, --forward-only, --usage-messages,
    --usage-bytes and --usage-limit (-1: no limit);
  * "importBegin" -> "importReady"; "importRaw" and its binary packets -> "importResult" as --import-result
    says ("at-once", "late" after 0.3 s, "error" on the second batch, "never"); "importFinalize" ->
    "importFinalized".  Each binary packet is recorded as {"binary": length};
  * "quit" -> closes; "QUIT\\r" typed before the marker -> closes.

Scenarios (--scenario): "mail" (the above), "nomarker" (logs in, never sends the marker), "drop-first"
(the first connection is closed by the board right after its first event), "stray" (a wrong login is
refused behind a byte that is not UTF-8).
"""

import argparse
import asyncio
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scripted_board  # noqa: E402
from scripted_board import Board, Connection, frame  # noqa: E402


class MailConnection(Connection):
    async def login(self):
        args = self.board.args
        ok = (self.ttype == args.front_end and self.environ.get("USER") == args.user
              and self.environ.get("PASSWORD") == args.password)
        if not ok and args.scenario == "stray":
            await self.send(b"\r\n\xc3\r\n\x1b[1;31mAuto-login failed\x1b[0m\r\n")
            return
        await super().login()


class MailScenario:
    def __init__(self, args):
        self.args = args
        self.logins = 0
        self.expected = 0
        self.received = 0
        self.batches = 0
        self.imported = 0

    async def on_login(self, c):
        self.logins += 1
        if self.args.scenario == "nomarker":
            await c.send(b"Welcome! Mail is starting...\r\n")
            return
        await c.start_packets({"type": "unreadCount", "count": self.args.unread})
        if self.args.scenario == "drop-first" and self.logins == 1:
            await asyncio.sleep(0.05)
            await c.close()

    async def on_text(self, c, line):
        if line.endswith(b"QUIT\r"):
            await c.close()

    async def on_frame(self, c, obj):
        kind = obj.get("type")
        if kind == "userList":
            await c.send_event({"type": "userList", "users": ["alice", "bob", "carol"]})
        elif kind in ("inbox", "sent", "trash", "junk", "folder"):
            folder = obj.get("name", kind)
            emails = [{"id": 100 + n, "fromUsername": "bob", "toUsername": self.args.user,
                       "subject": "Message %d" % n, "date": "2026-01-02T03:%02d:%02dZ" % (4 + n // 60 % 56, n % 60),
                       "isUnread": n == 0}
                      for n in range(self.args.emails)]
            if self.args.threads:
                for n, email in enumerate(emails):
                    email.update({"threadId": 500 + n // 2, "threadCount": 2 if n % 2 == 0 else 1,
                                  "threadHasUnread": n == 2, "size": 1536 * n, "hasAttachments": n % 3 == 1})
            total = self.args.total if self.args.total >= 0 else self.args.emails
            await c.send_event({"type": "emailList", "folder": folder, "emails": emails, "totalCount": total})
        elif kind == "readRaw":
            message_id = obj.get("id")
            if message_id == 999:
                message_id = 998
            raw = ("From: bob\r\nTo: %s\r\nSubject: Message %s\r\n\r\nHello.\r\n" % (self.args.user, message_id))
            await c.send(frame({"type": "rawSource", "id": message_id}) + frame(raw.encode(), kind=2))
        elif kind == "uploadToken":
            token = {"type": "uploadToken", "token": self.args.upload_token, "path": "/upload"}
            if self.args.upload_port:
                token["port"] = self.args.upload_port
            await c.send_event(token)
        elif kind == "read":
            await c.send(frame({"type": "emailDetail", "id": obj.get("id"), "fromUsername": "bob",
                                "toUsername": self.args.user, "subject": "Pictures",
                                "htmlBody": '<img src="cid:img1"><img src="cid:img10">',
                                "inlineImages": [{"cid": "img1", "mimeType": "image/png"},
                                                 {"cid": "img10", "mimeType": "image/gif"}]})
                         + frame(b"PNG-ONE", kind=2) + frame(b"GIF-TEN", kind=2))
        elif kind == "folders":
            await c.send_event({"type": "folderList", "folders": [{"name": "Work", "count": 3}, {"name": "archive"}]})
        elif kind == "thread":
            await c.send_event({"type": "threadEmails", "threadId": obj.get("threadId"), "emails": [
                {"id": 1, "fromUsername": "bob", "toUsername": self.args.user, "subject": "s"},
                {"id": 2, "fromUsername": self.args.user, "toUsername": "bob", "subject": "Re: s"}]})
        elif kind == "deleteFolder":
            await c.send_event({"type": "folderDeleted", "folder": obj.get("name")})
        elif kind == "getAccountStatus":
            await c.send_event({"type": "accountStatus", "hasInternetEmail": False, "canRequestAccess": True})
        elif kind == "send":
            await c.send_event({"type": "emailSent", "success": False, "error": "No internet mail",
                                "emailAccessDenied": True, "canRequestAccess": True})
        elif kind == "requestEmailAccess":
            await c.send_event({"type": "emailAccessRequestResult", "success": True})
        elif kind == "getEmailSettings":
            address = self.args.email_address
            if address is None:
                address = self.args.user + "@board.example"
            await c.send_event({"type": "emailSettings", "emailAddress": address,
                                "forwardTo": self.args.forward_to, "forwardOnly": self.args.forward_only,
                                "mailDomain": "board.example"})
        elif kind == "setEmailSettings":
            await c.send_event({"type": "emailSettingsSaved"})
        elif kind == "mailUsage":
            usage = {"type": "mailUsage", "messages": self.args.usage_messages, "bytes": self.args.usage_bytes}
            if self.args.usage_limit >= 0:
                usage["limit"] = self.args.usage_limit
            await c.send_event(usage)
        elif kind == "importBegin":
            await c.send_event({"type": "importReady"})
        elif kind == "importRaw":
            self.expected = len(obj.get("emails", []))
            self.received = 0
            self.folder = obj["emails"][0].get("folder", "") if self.expected else ""
        elif kind == "importFinalize":
            await c.send_event({"type": "importFinalized"})
        elif kind == "quit":
            await c.close()

    async def on_binary(self, c, payload):
        c.record({"binary": len(payload)})
        self.received += 1
        if self.received < self.expected:
            return
        self.batches += 1
        mode = self.args.import_result
        answer = {"type": "importResult", "count": self.received, "folder": self.folder}
        if mode == "never":
            return
        if mode == "error" and self.batches == 2:
            answer = {"type": "importResult", "count": 0, "folder": self.folder, "error": "Mailbox full"}
        if mode == "late":
            await asyncio.sleep(0.3)
        await c.send_event(answer)


scripted_board.SCENARIOS["TAVREN-MAIL"] = MailScenario


class MailBoard(Board):
    """The shared board with the mail login's extra refusal form."""

    async def serve(self, reader, writer):
        self.record({"connected": True})
        await MailConnection(self, reader, writer).run()
        self.ended += 1
        if self.args.sessions and self.ended >= self.args.sessions:
            self.done.set()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", default="mail", choices=["mail", "nomarker", "drop-first", "stray"])
    parser.add_argument("--front-end", default="TAVREN-MAIL")
    parser.add_argument("--user", default="alice")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--unread", type=int, default=2)
    parser.add_argument("--emails", type=int, default=3)
    parser.add_argument("--total", type=int, default=-1, help="the list's totalCount (default: --emails)")
    parser.add_argument("--threads", action="store_true",
                        help="pair the entries into conversations, with sizes and attachment marks")
    parser.add_argument("--upload-token", default="TOKEN-1")
    parser.add_argument("--upload-port", type=int, default=0)
    parser.add_argument("--email-address", help="the account's internet address (default: USER@board.example)")
    parser.add_argument("--forward-to", default="")
    parser.add_argument("--forward-only", action="store_true")
    parser.add_argument("--usage-messages", type=int, default=12)
    parser.add_argument("--usage-bytes", type=int, default=34567)
    parser.add_argument("--usage-limit", type=int, default=1048576, help="-1: no limit")
    parser.add_argument("--import-result", default="at-once", choices=["at-once", "late", "error", "never"])
    parser.add_argument("--record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    scripted_board.add_life_arguments(parser)
    args = parser.parse_args()
    return scripted_board.run(MailBoard(args))


if __name__ == "__main__":
    sys.exit(main())
