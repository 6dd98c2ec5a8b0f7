#!/usr/bin/env python3
"""The scripted Tavren board of scripted_board.py with its registration front end, for the register tests.

Same Telnet negotiation, framing, recording (--record), TLS (--cert, --key) and ending as scripted_board.py;
the front end is TAVREN-REGISTER and nobody logs in:

  * records the client's answer to DO NEW-ENVIRON as {"newEnviron": "WILL"|"WONT"} and, after WILL, the IS
    list as {"environ": {...}}; a terminal type other than TAVREN-REGISTER is refused in plain text;
  * sends banner text and the TVP marker split across two segments, the second carrying the policy frame;
  * answers "check", "register" and "deleteAccount" through the scenario (--scenario), records every frame,
    and on "logoff" waits for the client to close, recorded as {"closed": "client", "afterLogoff": true}.

Scenarios: "board" (names answer from --taken, deletions check --password), "nomarker" (banner only),
"sparse" (answers without their members), "wrongtypes" (members of the wrong JSON types), "errors" (every
request answered with an "error" that says "for"), "bare-errors" (errors with neither "message" nor "for"),
"old" (deletion answered as an unknown command), "silent" (no answers at all), "close-after" (the board
closes right after a registration or a deletion), "other-name" (a check answered for the name with an "x"
added), "other-case" (a check answered for the name in upper case), "reject" (a registration refused with an
"error" for "register", everything else as "board").  --policy takes a JSON object whose members replace the
policy's own.
"""

import argparse
import asyncio
import json
import os
import sys

# No bytecode cache next to the sources of the repository.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scripted_board  # noqa: E402
from scripted_board import IAC, NEW_ENVIRON, WILL, WONT, Board, Connection, frame  # noqa: E402

POLICY = {"type": "policy", "allowNewUsers": True, "bbsName": "Night Owl", "minLength": 10,
          "requireLetterAndNumber": True, "requireSymbol": False,
          "languages": [{"code": "en", "name": "English"}, {"code": "de", "name": "Deutsch"}],
          "defaultLanguage": "en"}


class RegisterConnection(Connection):
    def __init__(self, board, reader, writer):
        super().__init__(board, reader, writer)
        self.new_environ = None
        self.started = False
        self.logged_off = False

    async def run(self):
        await super().run()
        if self.logged_off:
            self.record({"closed": "client", "afterLogoff": True})

    async def parse(self):
        if not self.packet_mode and self.new_environ is None:
            for verb, name in ((WILL, "WILL"), (WONT, "WONT")):
                if bytes([IAC, verb, NEW_ENVIRON]) in self.pending:
                    self.new_environ = name
                    self.record({"newEnviron": name})
        await super().parse()
        # A client that refuses NEW-ENVIRON sends no IS list: the terminal type is all it tells.
        if self.ttype is not None and self.new_environ == "WONT" and not self.started:
            await self.login()

    async def login(self):
        if self.started:
            return
        self.started = True
        if self.ttype != "TAVREN-REGISTER":
            await self.send(b"\r\nThis line is for registration only.\r\n")
            return
        await self.board.scenario.on_login(self)


class RegisterScenario:
    def __init__(self, args):
        self.args = args

    async def on_login(self, c):
        await c.send(b"\x1b[1;36mNight Owl BBS\x1b[0m\r\nNew user registration...\r\nTV")
        if self.args.scenario == "nomarker":
            return
        await asyncio.sleep(0.05)
        c.packet_mode = True
        await c.send(b"P\x01" + frame(dict(POLICY, **json.loads(self.args.policy))))

    async def on_text(self, c, line):
        pass

    def answer(self, obj):
        kind, scenario = obj.get("type"), self.args.scenario
        name = obj.get("username", "")
        if scenario == "silent":
            return None
        if scenario == "sparse":
            return {"check": {"type": "checkResult"}, "register": {"type": "registered"},
                    "deleteAccount": {"type": "accountDeleted"}}.get(kind)
        if scenario == "wrongtypes":
            return {"check": {"type": "checkResult", "username": 7, "available": "yes", "reason": False},
                    "register": {"type": "registered", "username": ["x"]},
                    "deleteAccount": {"type": "accountDeleted", "username": {"n": 1}}}.get(kind)
        if scenario == "errors":
            return {"type": "error", "message": "The board says no to " + kind + ".", "for": kind}
        if scenario == "bare-errors":
            return {"type": "error"}
        if scenario == "old" and kind == "deleteAccount":
            return {"type": "error", "message": "Unknown command: deleteAccount", "for": "deleteAccount"}
        if scenario == "reject" and kind == "register":
            return {"type": "error", "message": "That email address is already in use.", "for": "register"}
        if kind == "check" and scenario in ("other-name", "other-case"):
            answered = name + "x" if scenario == "other-name" else name.upper()
            return {"type": "checkResult", "username": answered, "available": True}
        if kind == "check":
            taken = name.lower() in self.args.taken
            answer = {"type": "checkResult", "username": name, "available": not taken}
            if taken:
                answer["reason"] = "That name is taken."
            return answer
        if kind == "register":
            return {"type": "registered", "username": name}
        if kind == "deleteAccount":
            if obj.get("password") != self.args.password:
                return {"type": "error", "message": "Wrong password.", "for": "deleteAccount"}
            return {"type": "accountDeleted", "username": name.upper()}
        return None

    async def on_frame(self, c, obj):
        if obj.get("type") == "logoff":
            c.logged_off = True
            return
        answer = self.answer(obj)
        if answer is not None:
            await c.send_event(answer)
            if self.args.scenario == "close-after" and answer["type"] in ("registered", "accountDeleted"):
                await c.close()


scripted_board.SCENARIOS["TAVREN-REGISTER"] = RegisterScenario


class RegisterBoard(Board):
    async def serve(self, reader, writer):
        self.record({"connected": True})
        await RegisterConnection(self, reader, writer).run()
        self.ended += 1
        if self.args.sessions and self.ended >= self.args.sessions:
            self.done.set()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", default="board",
                        choices=["board", "nomarker", "sparse", "wrongtypes", "errors", "bare-errors", "old",
                                 "silent", "close-after", "other-name", "other-case", "reject"])
    parser.add_argument("--policy", default="{}", help="JSON members that replace the policy's own")
    parser.add_argument("--front-end", default="TAVREN-REGISTER")
    parser.add_argument("--user", default="alice")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--taken", type=lambda text: text.lower().split(","), default=["sysop"])
    parser.add_argument("--record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    scripted_board.add_life_arguments(parser)
    args = parser.parse_args()
    return scripted_board.run(RegisterBoard(args))


if __name__ == "__main__":
    sys.exit(main())
