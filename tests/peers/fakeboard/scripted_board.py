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

Scenarios beyond the plain "chat" board:

  * showcase: a /join answers with a conversation of every kind over two days (a bot, direct messages both
    ways, an edit, quotes, a link preview, a file and a picture from --picture-url, reactions) and a backlog
    behind the last-read number, so the window shows its unread divider;
  * history5000: a /join answers with 5,000 lines of the showcase's mix, and /history pages further back;
  * dropping: the line drops shortly after the /join, and the board stops listening, so every attempt to
    reconnect is refused until the client gives up.

Everything the board sees is appended to --record as JSON lines: {"ttype": ...}, {"environ": {...}},
{"raw": "..."} (pre-packet text), {"frame": {...}} (packet JSON), {"closed": "board"|"client"}.

The board stops when its standard input closes (the test that started it has ended, however long a busy
machine made that take, or has crashed), once --sessions connections have ended, or after --lifetime seconds
when one is given.  Standard input counts only when it is a pipe or socket that a launcher holds open: a
terminal is never read (a board in the background would be stopped by SIGTTIN), so a board started by hand
lives until interrupted; from anything else (/dev/null, a file) it refuses to start without --lifetime
rather than run with nobody to end it.  With --cert and --key it speaks TLS (stdlib ssl).  Scenarios are functions below; a mail scenario can reuse
the Telnet and framing parts (Board, Connection) as they are.
"""

import argparse
import asyncio
import datetime
import json
import os
import ssl
import stat
import struct
import sys
import threading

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


def stamp(when):
    return when.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def showcase_lines(room, picture_url, now):
    """The showcase conversation, oldest first: (event, extra events that follow it)."""
    yesterday = now - datetime.timedelta(days=1, hours=2)
    today = now - datetime.timedelta(minutes=40)
    lines = [
        (yesterday, "join", "bob", "bob joined #" + room, {}),
        (yesterday + datetime.timedelta(seconds=10), "message", "bob",
         "Morning all! Anyone up for a game of **Trade Wars** tonight?", {}),
        (yesterday + datetime.timedelta(seconds=40), "message", "bob", "I've got the `tw2002` door on node 3.", {}),
        (yesterday + datetime.timedelta(seconds=90), "message", "carol",
         "> Anyone up for a game\nAlways. The rules: https://127.0.0.1/tw", {}),
        (yesterday + datetime.timedelta(seconds=200), "emote", "dave", "waves from the back row", {}),
        (yesterday + datetime.timedelta(seconds=260), "message", "helper-bot",
         "Reminder: the sysop is away until Friday.", {}),
        (yesterday + datetime.timedelta(seconds=600), "system", "", "Server restarted", {}),
        (today, "message", "carol", "Back again. Who broke the message base?", {}),
        (today + datetime.timedelta(seconds=30), "whisper", "dave", "psst, the door code is 1234", {}),
        (today + datetime.timedelta(seconds=60), "mention", "bob", "@alice did you see the new ANSI gallery?",
         {"channel": "art"}),
        (today + datetime.timedelta(seconds=80), "dm", "to bob", "Not yet, will look tonight", {}),
        (today + datetime.timedelta(seconds=95), "dm", "bob", "It has your old logo in it", {}),
        (today + datetime.timedelta(seconds=130), "attachment", "carol", "notes.txt",
         {"url": "http://127.0.0.1:9/files/notes.txt", "size": 2048}),
        (today + datetime.timedelta(seconds=150), "attachment", "bob", "sunset.png",
         {"url": picture_url, "size": 48000}),
        (today + datetime.timedelta(seconds=170), "message", "alice", "Lovely picture!", {}),
        (today + datetime.timedelta(seconds=175), "message", "alice", "Where was it taken?", {}),
        (today + datetime.timedelta(seconds=400), "leave", "dave", "dave left #" + room, {}),
        (today + datetime.timedelta(seconds=420), "message", "bob",
         "See the gallery: https://127.0.0.1/gallery", {}),
        (today + datetime.timedelta(seconds=600), "message", "carol", "See you all at the meeting.", {}),
    ]
    events = []
    for number, (when, kind, user, body, extra) in enumerate(lines, start=1001):
        event = {"type": kind, "user": user, "body": body, "messageId": number, "timestamp": stamp(when),
                 "channel": room}
        event.update(extra)
        events.append(event)
    return events


def showcase_after(room):
    """What happens to the showcase after it arrived: an edit, previews and reactions."""
    return [
        {"type": "messageEdited", "messageId": 1003, "body": "I've got the `tw2002` door set up on node 3."},
        {"type": "linkPreview", "messageId": 1018, "url": "https://127.0.0.1/gallery", "siteName": "Tavren",
         "title": "The ANSI gallery", "description": "Forty years of logos, menus and door art."},
        {"type": "reactionUpdated", "messageId": 1002,
         "reactions": [{"name": "thumbsup", "count": 2}, {"name": "heart", "count": 1, "selfReacted": True}]},
        {"type": "reactionUpdated", "messageId": 1014, "reactions": [{"name": "fire", "count": 3}]},
    ]


def mixed_line(number, room, when):
    """One line of a long history: the showcase's mix of kinds and lengths."""
    users = ["bob", "carol", "dave", "helper-bot", "alice"]
    user = users[number % len(users)]
    words = " ".join(["word"] * (number * 7 % 45))
    kind, body, extra = "message", "line %d %s" % (number, words), {}
    if number % 50 == 0:
        kind, body = "join", user + " joined"
    elif number % 23 == 0:
        body = "> quoted %d\n%s" % (number - 1, body)
    elif number % 31 == 0:
        kind, body = "emote", "waves %d" % number
    elif number % 97 == 0:
        kind, body, extra = "attachment", "picture-%d.png" % number, {"url": "http://127.0.0.1:9/p.png", "size": 1}
    return dict({"type": kind, "user": user, "body": body, "messageId": number, "timestamp": stamp(when),
                 "channel": room}, **extra)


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
        # These boards put the user into their lobby at once, as a board without a room to rejoin does.
        if self.args.scenario == "showcase":
            await self.showcase(c, "lobby")
        elif self.args.scenario == "history5000":
            await self.long_history(c, "lobby")

    async def showcase(self, c, room):
        await c.send_event({"type": "channel", "name": room, "topic": "Anything goes", "lastRead": 1003})
        await c.send_event({"type": "userList",
                            "users": [{"name": "alice"}, {"name": "bob"}, {"name": "carol", "away": True},
                                      {"name": "dave"}, {"name": "helper-bot", "bot": True}],
                            "avatars": {"bob": "cat", "carol": "wizard"}})
        now = datetime.datetime.now(datetime.timezone.utc)
        await c.send(b"".join(frame(e) for e in showcase_lines(room, self.args.picture_url, now)))
        await asyncio.sleep(0.2)
        await c.send(b"".join(frame(e) for e in showcase_after(room)))

    async def long_history(self, c, room):
        await c.send_event({"type": "channel", "name": room, "topic": "A long history", "lastRead": 4990})
        await c.send_event({"type": "userList", "users": [{"name": "alice"}, {"name": "helper-bot", "bot": True}]})
        first = 1000
        start = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(minutes=5000)
        await c.send(b"".join(frame(mixed_line(n, room, start + datetime.timedelta(minutes=n - first)))
                              for n in range(first, first + 5000)))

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
            if self.args.scenario == "showcase":
                await self.showcase(c, room)
                return
            if self.args.scenario == "history5000":
                await self.long_history(c, room)
                return
            await c.send_event({"type": "channel", "name": room, "topic": "Room " + room, "lastRead": 10})
            await c.send_event({"type": "userList", "users": [{"name": "alice"}, {"name": "bob", "away": True}],
                                "avatars": {"bob": "cat"}})
            first = self.args.first_id
            burst = b"".join(frame({"type": "message", "user": "bob", "body": "message %d" % n, "channel": room,
                                    "messageId": n, "timestamp": "2026-01-02T03:04:%02dZ" % (n % 60)})
                             for n in range(first, first + self.args.burst))
            await c.send(burst + b"".join(frame(e) for e in self.args.after_join))
            if self.args.scenario == "dropping":
                await asyncio.sleep(0.3)
                c.board.stop_listening()
                await c.close()
        elif kind == "message" and body.startswith("/dm "):
            user = body[len("/dm "):]
            await c.send_event({"type": "dmView", "user": user, "channelName": "dm-alice-" + user.lower()})
        elif kind == "message" and body.startswith("/history ") and self.args.scenario == "history5000":
            before = int(body.split()[1])
            start = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(days=30)
            older = range(max(1, before - self.args.history), before)
            await c.send(frame({"type": "historyBegin", "hasMore": before - self.args.history > 1})
                         + b"".join(frame(dict(mixed_line(n, "lobby", start + datetime.timedelta(minutes=n)),
                                               history=True)) for n in older)
                         + frame({"type": "historyEnd"}))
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
        elif kind == "message" and body.startswith("/") and self.args.scenario in ("showcase", "history5000"):
            return  # /list, /who and the like: nothing to add to the conversation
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
        self.server = None

    def stop_listening(self):
        """New connections are refused from now on; the ones open carry on."""
        if self.server:
            self.server.close()
            self.record({"listening": False})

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
        self.server = server
        if input_kind() == "pipe":
            stop_when_input_closes(self.done)
        print(server.sockets[0].getsockname()[1], flush=True)
        try:
            await asyncio.wait_for(self.done.wait(), self.args.lifetime)
        except asyncio.TimeoutError:
            pass
        server.close()

def stop_when_input_closes(done):
    """Sets the asyncio event `done` once standard input closes: the launcher's end, however it ended."""
    # A daemon thread: a board that ends by its sessions or its lifetime must not wait for the input.
    loop = asyncio.get_running_loop()

    def follow():
        # os.read, not sys.stdin: a daemon thread still inside the buffered reader when the board ends
        # by itself makes the interpreter abort at shutdown.
        while os.read(0, 4096):
            pass
        try:
            loop.call_soon_threadsafe(done.set)
        except RuntimeError:
            pass  # the board ended by itself meanwhile

    threading.Thread(target=follow, daemon=True).start()


def input_kind():
    """"pipe" (a pipe or socket, whose end means the launcher has gone), "terminal" or "other"."""
    try:
        fd = sys.stdin.fileno()
        mode = os.fstat(fd).st_mode
    except (AttributeError, OSError, ValueError):
        return "other"  # no standard input at all
    if stat.S_ISFIFO(mode) or stat.S_ISSOCK(mode):
        return "pipe"
    return "terminal" if os.isatty(fd) else "other"


def add_life_arguments(parser):
    """--sessions and --lifetime, which every board of this folder takes."""
    parser.add_argument("--sessions", type=int, default=0, help="stop after this many connections ended")
    parser.add_argument("--lifetime", type=float, default=None,
                        help="stop after this many seconds (default: when standard input closes)")


def run(board):
    """Serves until the board stops; refuses to start when nothing would ever stop it but a signal."""
    args = board.args
    if args.lifetime is None and input_kind() == "other":
        print("%s: standard input is neither a pipe nor a terminal, so nothing would end the board: give"
              " --lifetime SECONDS or keep a pipe open on its input" % os.path.basename(sys.argv[0]),
              file=sys.stderr)
        return 2
    try:
        asyncio.run(board.main())
    except KeyboardInterrupt:
        pass  # a board started by hand, ended with Ctrl-C
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", default="chat", choices=["chat", "nomarker", "silent", "oversize", "showcase", "history5000", "dropping"])
    parser.add_argument("--front-end", default="TAVREN-CHAT", choices=sorted(SCENARIOS))
    parser.add_argument("--user", default="alice")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--burst", type=int, default=3, help="messages sent after a /join")
    parser.add_argument("--first-id", type=int, default=1, help="number of the burst's first message")
    parser.add_argument("--history", type=int, default=50, help="messages sent for a /history")
    parser.add_argument("--after-join", type=json.loads, default=[],
                        help="a JSON list of events sent after the burst of a /join")
    parser.add_argument("--upload-url", default="http://localhost:1/upload?token=T")
    parser.add_argument("--picture-url", default="http://127.0.0.1:9/file/sunset.png",
                        help="the showcase's picture, from the board's HTTP end")
    parser.add_argument("--record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    add_life_arguments(parser)
    args = parser.parse_args()
    return run(Board(args))


if __name__ == "__main__":
    sys.exit(main())
