#!/usr/bin/env python3
"""A Tavren board in share mode for the share program's tests: the Telnet side of scripted_board.py, no TVP.

It listens on 127.0.0.1 on a port the kernel picks, prints that port as the first line of standard output,
and plays a script on every connection.  The script (--script, JSON) is a list of steps; --scripts gives one
script per connection in order (the last one is used again for later connections).  Steps:

  ["bytes", [255, 251, 1]]      raw bytes
  ["text", "TAVREN-SHARE-READY\\r\\n"]   text as UTF-8
  ["pause", 0.05]               a pause, so that what follows arrives in a segment of its own
  ["await-ttype"]               until the client has sent its terminal type (IAC SB 24 IS name IAC SE)
  ["await-request"]             until the client has sent a whole request line (ending in LF)
  ["reply", {...}]              "TAVREN-SHARE " + the JSON object + CR LF
  ["answer", {"targets": {...}, "post": {...}}]   the reply for the request's "action"
  ["flood", "text", N]          the text N times (0: until the client goes), a board that never stops
  ["hold"]                      nothing more; wait for the client to close
  ["close"]

Everything the board sees is appended to --record as JSON lines: {"connected": n}, {"telnet": "DONT 1"}
(each command the client sent, "SB 24 <payload as text>" for subnegotiations), {"ttype": name},
{"request": {...}}, {"closed": "board"|"client"}.  With --cert and --key it speaks TLS (stdlib ssl).  It
stops when its standard input closes (its test has ended, however long a busy machine made that take), once
--sessions connections have ended, or after --lifetime seconds when one is given.
"""

import argparse
import asyncio
import json
import os
import ssl
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scripted_board  # noqa: E402

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
VERBS = {WILL: "WILL", WONT: "WONT", DO: "DO", DONT: "DONT"}
TTYPE, IS = 24, 0


class Connection:
    def __init__(self, board, number, reader, writer):
        self.board, self.number, self.reader, self.writer = board, number, reader, writer
        self.pending = bytearray()
        self.line = bytearray()
        self.ttype = asyncio.Event()
        self.request = None
        self.requested = asyncio.Event()
        self.gone = asyncio.Event()

    def record(self, entry):
        entry["session"] = self.number
        self.board.record(entry)

    async def send(self, data):
        self.writer.write(data)
        await self.writer.drain()

    async def read_loop(self):
        try:
            while True:
                data = await self.reader.read(65536)
                if not data:
                    break
                self.pending += data
                self.parse()
        except (ConnectionError, OSError):
            pass
        self.record({"closed": "client"})
        self.gone.set()

    def parse(self):
        while self.pending:
            b = self.pending[0]
            if b != IAC:
                del self.pending[:1]
                self.data_byte(b)
                continue
            if len(self.pending) < 2:
                return
            verb = self.pending[1]
            if verb in VERBS:
                if len(self.pending) < 3:
                    return
                self.record({"telnet": "%s %d" % (VERBS[verb], self.pending[2])})
                del self.pending[:3]
                continue
            if verb == SB:
                end = self.pending.find(bytes([IAC, SE]))
                if end < 0:
                    return
                body = bytes(self.pending[2:end]).replace(bytes([IAC, IAC]), bytes([IAC]))
                del self.pending[:end + 2]
                self.record({"telnet": "SB %d %s" % (body[0], body[1:].decode("latin-1"))})
                if body[0] == TTYPE and body[1:2] == bytes([IS]):
                    self.record({"ttype": body[2:].decode(errors="replace")})
                    self.ttype.set()
                continue
            if verb == IAC:
                self.data_byte(IAC)
            del self.pending[:2]

    def data_byte(self, b):
        if b != 10:
            self.line.append(b)
            return
        try:
            self.request = json.loads(bytes(self.line))
        except ValueError:
            self.request = {"unparsed": bytes(self.line).decode(errors="replace")}
        self.line.clear()
        self.record({"request": self.request})
        self.requested.set()

    async def until(self, event):
        waiter = asyncio.ensure_future(event.wait())
        gone = asyncio.ensure_future(self.gone.wait())
        await asyncio.wait([waiter, gone], return_when=asyncio.FIRST_COMPLETED)
        waiter.cancel()
        gone.cancel()
        return event.is_set()

    async def play(self, script):
        for step in script:
            kind = step[0]
            if self.gone.is_set():
                return
            if kind == "bytes":
                await self.send(bytes(step[1]))
            elif kind == "text":
                await self.send(step[1].encode())
            elif kind == "pause":
                await asyncio.sleep(step[1])
            elif kind == "await-ttype":
                if not await self.until(self.ttype):
                    return
            elif kind == "await-request":
                if not await self.until(self.requested):
                    return
            elif kind == "reply":
                await self.send(b"TAVREN-SHARE " + json.dumps(step[1]).encode() + b"\r\n")
            elif kind == "answer":
                action = (self.request or {}).get("action")
                await self.send(b"TAVREN-SHARE " + json.dumps(step[1].get(action, {"ok": False})).encode()
                                + b"\r\n")
            elif kind == "flood":
                text, count, sent = step[1].encode(), step[2], 0
                while not self.gone.is_set() and (count == 0 or sent < count):
                    await self.send(text)
                    sent += 1
                    await asyncio.sleep(0)
            elif kind == "hold":
                await self.gone.wait()
                return
            elif kind == "close":
                self.record({"closed": "board"})
                self.writer.close()
                return

    async def run(self, script):
        reading = asyncio.ensure_future(self.read_loop())
        try:
            await self.play(script)
        except (ConnectionError, OSError):
            pass
        await self.gone.wait()
        await reading
        self.writer.close()


class Board:
    def __init__(self, args):
        self.args = args
        self.scripts = args.scripts or [args.script]
        self.started = 0
        self.ended = 0
        self.done = asyncio.Event()
        self.record_file = open(args.record, "a", buffering=1) if args.record else None

    def record(self, entry):
        if self.record_file:
            self.record_file.write(json.dumps(entry) + "\n")

    async def serve(self, reader, writer):
        number = self.started
        self.started += 1
        script = self.scripts[min(number, len(self.scripts) - 1)]
        connection = Connection(self, number, reader, writer)
        connection.record({"connected": number})
        await connection.run(script)
        self.ended += 1
        if self.args.sessions and self.ended >= self.args.sessions:
            self.done.set()

    async def main(self):
        context = None
        if self.args.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(self.args.cert, self.args.key)
        server = await asyncio.start_server(self.serve, "127.0.0.1", 0, ssl=context)
        scripted_board.stop_when_input_closes(self.done)
        print(server.sockets[0].getsockname()[1], flush=True)
        try:
            await asyncio.wait_for(self.done.wait(), self.args.lifetime)
        except asyncio.TimeoutError:
            pass
        server.close()

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", type=json.loads, default=[["hold"]])
    parser.add_argument("--scripts", type=json.loads, default=None)
    parser.add_argument("--record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--sessions", type=int, default=0, help="stop after this many connections ended")
    parser.add_argument("--lifetime", type=float, default=None)
    args = parser.parse_args()
    asyncio.run(Board(args).main())


if __name__ == "__main__":
    sys.exit(main())
