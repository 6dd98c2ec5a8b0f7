#!/usr/bin/env python3
"""A scripted Tavren board for the board-session tests (chat now, mail later).

It listens on 127.0.0.1 on a port the kernel picks, prints that port as the first line of standard output,
and serves connections as a Tavren board's front end does:

  * asks DO TTYPE and DO NEW-ENVIRON, then SB TTYPE SEND and SB NEW-ENVIRON SEND when the client agrees;
  * checks the terminal type (--front-end, default TAVREN-CHAT) and the NEW-ENVIRON USER and PASSWORD
    (--user, --password); a mismatch prints "Auto-login failed" inside ANSI colour codes;
  * sends some login text, then the TVP marker split across two segments, the second carrying the first frame;
  * reads the client's frames (type byte, 32-bit big-endian length, payload) and answers them through the
    scenario (--scenario).

Everything the board sees is appended to --record as JSON lines: {"ttype": ...}, {"environ": {...}},
{"raw": "..."} (pre-packet text), {"frame": {...}} (packet JSON), {"closed": "board"|"client"}.

The board stops by itself after --lifetime seconds (default 60) or once --sessions connections have ended.
With --cert and --key it speaks TLS (stdlib ssl).  Scenarios are functions below; a mail scenario can reuse
the Telnet and framing parts (Board, Connection) as they are.
"""

import argparse
import asyncio
import json
import ssl
import struct
import sys

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
TTYPE, NEW_ENVIRON = 24, 39
IS, SEND = 0, 1
VAR, VALUE, ESC, USERVAR = 0, 1, 2, 3
MARKER = b"TVP\x01"


def frame(obj, kind=1):
    payload = json.dumps(obj, separators=(",", ":")).encode() if kind == 1 else obj
    return bytes([kind]) + struct.pack(">I", len(payload)) + payload


def decode_environ(payload):
    """VAR/USERVAR name [VALUE value], ESC taking the next byte literally."""
    pairs, target = [], None
    i = 0
    while i < len(payload):
        b = payload[i]
        if b == ESC and i + 1 < len(payload):
            i += 1
            if target is not None:
                target.append(payload[i])
        elif b in (VAR, USERVAR):
            pairs.append((bytearray(), bytearray()))
            target = pairs[-1][0]
        elif b == VALUE and pairs:
            target = pairs[-1][1]
        elif target is not None:
            target.append(b)
        i += 1
    return {bytes(n).decode(errors="replace"): bytes(v).decode(errors="replace") for n, v in pairs}


class Connection:
    """One client: Telnet negotiation and login, then TVP frames."""

    def __init__(self, board, reader, writer):
        self.board, self.reader, self.writer = board, reader, writer
        self.ttype = None
        self.environ = None
        self.packet_mode = False
        self.pending = bytearray()
        self.text = bytearray()

    def record(self, entry):
        self.board.record(entry)

    async def send(self, data, drain=True):
        self.writer.write(data)
        if drain:
            await self.writer.drain()

    async def send_event(self, obj):
        await self.send(frame(obj))

    async def close(self):
        self.record({"closed": "board"})
        self.writer.close()

    async def run(self):
        await self.send(bytes([IAC, DO, TTYPE, IAC, DO, NEW_ENVIRON]))
        try:
            while True:
                data = await self.reader.read(65536)
                if not data:
                    self.record({"closed": "client"})
                    return
                self.pending += data
                await self.parse()
        except (ConnectionError, asyncio.IncompleteReadError):
            self.record({"closed": "client"})

    async def parse(self):
        while self.pending:
            if self.packet_mode:
                if len(self.pending) < 5:
                    return
                kind = self.pending[0]
                (length,) = struct.unpack(">I", self.pending[1:5])
                if len(self.pending) < 5 + length:
                    return
                payload = bytes(self.pending[5:5 + length])
                del self.pending[:5 + length]
                if kind == 1:
                    obj = json.loads(payload)
                    self.record({"frame": obj})
                    await self.board.scenario.on_frame(self, obj)
                elif kind == 2 and hasattr(self.board.scenario, "on_binary"):
                    await self.board.scenario.on_binary(self, payload)
                continue
            b = self.pending[0]
            if b != IAC:
                self.text.append(b)
                del self.pending[:1]
                if self.text.endswith(b"\r"):
                    self.record({"raw": self.text.decode(errors="replace")})
                    line = bytes(self.text)
                    self.text.clear()
                    await self.board.scenario.on_text(self, line)
                continue
            if len(self.pending) < 2:
                return
            verb = self.pending[1]
            if verb in (WILL, WONT, DO, DONT):
                if len(self.pending) < 3:
                    return
                option = self.pending[2]
                del self.pending[:3]
                if verb == WILL and option == TTYPE:
                    await self.send(bytes([IAC, SB, TTYPE, SEND, IAC, SE]))
                elif verb == WILL and option == NEW_ENVIRON:
                    await self.send(bytes([IAC, SB, NEW_ENVIRON, SEND, IAC, SE]))
                continue
            if verb == SB:
                end = self.pending.find(bytes([IAC, SE]))
                if end < 0:
                    return
                body = bytes(self.pending[2:end]).replace(bytes([IAC, IAC]), bytes([IAC]))
                del self.pending[:end + 2]
                await self.subnegotiation(body)
                continue
            del self.pending[:2]

    async def subnegotiation(self, body):
        option, payload = body[0], body[1:]
        if not payload or payload[0] != IS:
            return
        if option == TTYPE:
            self.ttype = payload[1:].decode(errors="replace")
            self.record({"ttype": self.ttype})
        elif option == NEW_ENVIRON:
            self.environ = decode_environ(payload[1:])
            self.record({"environ": {k: v for k, v in self.environ.items() if k != "PASSWORD"},
                         "passwordMatches": self.environ.get("PASSWORD") == self.board.args.password})
        if self.ttype is not None and self.environ is not None:
            await self.login()

    async def login(self):
        args = self.board.args
        ok = (self.ttype == args.front_end and self.environ.get("USER") == args.user
              and self.environ.get("PASSWORD") == args.password)
        if not ok:
            await self.send(b"\r\n\r\n\x1b[1;31mAuto-\x1b[0;1mlogin failed\x1b[0m\r\n\r\n")
            return
        await self.board.scenario.on_login(self)

    async def start_packets(self, first_event):
        """The marker split over two segments; the second carries the first frame."""
        await self.send(b"Welcome, " + self.board.args.user.encode() + b"!\r\nTV")
        await asyncio.sleep(0.05)
        self.packet_mode = True
        await self.send(b"P\x01" + frame(first_event))


class ChatScenario:
    """A small chat board: one room list, rooms that answer /join, conversations that answer /dm."""

    def __init__(self, args):
        self.args = args

    async def on_login(self, c):
        if self.args.scenario == "nomarker":
            await c.send(b"Welcome! Chat is starting...\r\n")
            return
        await c.start_packets({"type": "channelList", "channels": [{"name": "lobby", "topic": "Hello", "users": 2},
                                                                     {"name": "games", "users": 1, "unread": 3}]})
        if self.args.scenario == "oversize":
            await c.send(bytes([1]) + struct.pack(">I", 0x7FFFFFFF) + b"x" * 16)

    async def on_text(self, c, line):
        if line == b"/quit\r":
            await c.close()

    async def on_frame(self, c, obj):
        kind = obj.get("type")
        body = obj.get("body", "")
        if kind == "blocks":
            await c.send_event({"type": "blocks", "users": ["mallory"]})
        elif kind == "quit":
            await c.send_event({"type": "sessionEnd"})
            await c.close()
        elif kind == "message" and body.startswith("/join #"):
            if self.args.scenario == "silent":
                return
            room = body[len("/join #"):]
            await c.send_event({"type": "channel", "name": room, "topic": "Room " + room, "lastRead": 10})
            await c.send_event({"type": "userList", "users": [{"name": "alice"}, {"name": "bob", "away": True}],
                                "avatars": {"bob": "cat"}})
            first = self.args.first_id
            burst = b"".join(frame({"type": "message", "user": "bob", "body": "message %d" % n, "channel": room,
                                    "messageId": n, "timestamp": "2026-01-02T03:04:%02dZ" % (n % 60)})
                             for n in range(first, first + self.args.burst))
            await c.send(burst + b"".join(frame(e) for e in self.args.after_join))
        elif kind == "message" and body.startswith("/dm "):
            user = body[len("/dm "):]
            await c.send_event({"type": "dmView", "user": user, "channelName": "dm-alice-" + user.lower()})
        elif kind == "message" and body.startswith("/history "):
            before = int(body.split()[1])
            older = range(max(1, before - self.args.history), before)
            # "historyBegin", the older lines and "historyEnd" in one write, as a board sends them.
            await c.send(frame({"type": "historyBegin", "hasMore": before - self.args.history > 1})
                         + b"".join(frame({"type": "message", "user": "carol", "body": "old %d" % n,
                                           "messageId": n, "history": True}) for n in older)
                         + frame({"type": "historyEnd"}))
        elif kind == "message" and body == "/share":
            await c.send_event({"type": "uploadReady", "url": self.args.upload_url})
        elif kind == "message":
            await c.send_event({"type": "message", "user": self.args.user, "body": body,
                                "messageId": 100000 + len(body)})


# The scenario of each front end; a mail or forums scenario joins here with on_login, on_text and on_frame.
SCENARIOS = {"TAVREN-CHAT": ChatScenario}


class Board:
    def __init__(self, args):
        self.args = args
        self.scenario = SCENARIOS[args.front_end](args)
        self.ended = 0
        self.done = asyncio.Event()
        self.record_file = open(args.record, "a", buffering=1) if args.record else None

    def record(self, entry):
        if self.record_file:
            self.record_file.write(json.dumps(entry) + "\n")

    async def serve(self, reader, writer):
        self.record({"connected": True})
        await Connection(self, reader, writer).run()
        self.ended += 1
        if self.args.sessions and self.ended >= self.args.sessions:
            self.done.set()

    async def main(self):
        context = None
        if self.args.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(self.args.cert, self.args.key)
        server = await asyncio.start_server(self.serve, "127.0.0.1", 0, ssl=context)
        print(server.sockets[0].getsockname()[1], flush=True)
        try:
            await asyncio.wait_for(self.done.wait(), self.args.lifetime)
        except asyncio.TimeoutError:
            pass
        server.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", default="chat", choices=["chat", "nomarker", "silent", "oversize"])
    parser.add_argument("--front-end", default="TAVREN-CHAT", choices=sorted(SCENARIOS))
    parser.add_argument("--user", default="alice")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--burst", type=int, default=3, help="messages sent after a /join")
    parser.add_argument("--first-id", type=int, default=1, help="number of the burst's first message")
    parser.add_argument("--history", type=int, default=50, help="messages sent for a /history")
    parser.add_argument("--after-join", type=json.loads, default=[],
                        help="a JSON list of events sent after the burst of a /join")
    parser.add_argument("--upload-url", default="http://localhost:1/upload?token=T")
    parser.add_argument("--record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--sessions", type=int, default=0, help="stop after this many connections ended")
    parser.add_argument("--lifetime", type=float, default=60.0)
    args = parser.parse_args()
    asyncio.run(Board(args).main())


if __name__ == "__main__":
    sys.exit(main())
