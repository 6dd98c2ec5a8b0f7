#!/usr/bin/env python3
"""The scripted Tavren board of scripted_board.py with its forums front end, for the forums-session tests.

Same Telnet login, marker, framing, recording (--record) and ending as scripted_board.py; the front end
is TAVREN-FORUMS and the board answers every forums request:

  * after the login it sends the marker and its forum tree: "General" with "Lobby" (1, 45 threads, 2
    unread) and the read-only "Announcements" (2), "Art" with "ANSI Art" (3, two threads);
  * "tree" -> "forumTree"; "threads" -> "threadList", 20 threads a page, newest first, older pages by
    "beforeId" (with "append": true); "thread" -> "threadMessages" of the root, two coloured replies and a
    reply to a reply (its "rootId" the thread's root, whichever of them was asked for);
  * "post" and "reply" -> "posted", then "newMessage" of the same message; "markRead" -> "readState" 0
    (and later trees say so);
    "search" -> "searchResults" with a root and a reply to a reply; "edit" -> "edited"; "delete" ->
    "deleted"; "block"/"unblock" -> "blocks"; "report" -> "reportFiled"; "logoff" -> closes.

Scenarios (--scenario): "forums" (the above), "nomarker" (logs in, never sends the marker), "drop-first"
(the first connection is closed right after its first event), "unasked" (after the second page, a reply by
"carol" to the newest thread), "oversize" (the first connection sends a frame over the size limit after its
first event), "malformed" (after the second page, events that do not read, then a "readState" of 7 for "ANSI Art").
"""

import argparse
import asyncio
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scripted_board  # noqa: E402
from scripted_board import Board, frame  # noqa: E402

LOBBY_THREADS = 45
PAGE = 20
COLOURS = ["\x1b[1;31m", "\x1b[32m", "\x1b[1;33m", "\x1b[36m"]


def raw(payload):
    """A json frame whose payload is taken as it is, readable or not."""
    return bytes([1]) + struct.pack(">I", len(payload)) + payload


def tree(read=()):
    return {"type": "forumTree", "isSysop": False, "conferences": [
        {"id": "10", "name": "General", "forums": [
            {"id": "1", "name": "Lobby", "description": "Say hello", "canPost": True,
             "unread": 0 if "1" in read else 2,
             "totalMessages": LOBBY_THREADS},
            {"id": "2", "name": "Announcements", "canPost": False, "readOnly": True}]},
        {"id": "20", "name": "Art", "forums": [{"id": "3", "name": "ANSI Art", "canPost": True}]}]}


def root(forum, number):
    replies = number % 4
    message = {"id": str(number), "forumId": forum, "subject": "Thread %d" % number,
               "author": {"name": "bob", "origin": "Tavren"}, "date": "2026-01-%02dT10:00:00Z" % (1 + number % 28),
               "replyCount": replies, "unread": 1 if number % 5 == 0 else 0,
               "body": "%sFirst line of %d\x1b[0m\r\n> quoted\r\nSecond line" % (COLOURS[number % 4], number)}
    if replies:
        message["lastAuthor"] = {"name": "carol"}
        message["lastReplyAt"] = "2026-02-01T12:00:00Z"
    return message


def forum_threads(forum):
    if forum == "1":
        return [root("1", n) for n in range(1000 + LOBBY_THREADS - 1, 999, -1)]
    if forum == "3":
        return [root("3", 3001), root("3", 3000)]
    return []


def thread_messages(root_id):
    base = int(root_id) if root_id.isdigit() else 0
    first, second, nested = str(base * 10 + 1), str(base * 10 + 2), str(base * 10 + 3)
    return [
        {"id": root_id, "forumId": "1", "subject": "Thread " + root_id, "author": {"name": "bob"},
         "date": "2026-01-01T10:00:00Z", "body": "\x1b[1;37mThe root\x1b[0m of the thread"},
        {"id": first, "forumId": "1", "parentId": root_id, "subject": "Re: Thread " + root_id,
         "author": {"name": "carol"}, "date": "2026-01-01T11:00:00Z", "body": "\x1b[32mGreen\x1b[0m answer"},
        {"id": second, "forumId": "1", "parentId": root_id, "subject": "Re: Thread " + root_id,
         "author": {"name": "alice"}, "isOwn": True, "date": "2026-01-01T12:00:00Z", "body": "Mine"},
        {"id": nested, "forumId": "1", "parentId": first, "subject": "Re: Re: Thread " + root_id,
         "author": {"name": "dave"}, "date": "2026-01-01T13:00:00Z",
         "body": "\x1b[1;31mRed\x1b[0m \x1b[5mblink\x1b[0m nested"}]


def root_of(message_id):
    """The root of a message id of thread_messages(): replies are root * 10 + 1..3."""
    number = int(message_id) if message_id.isdigit() else 0
    return str(number // 10) if number >= 10000 else message_id


class ForumsScenario:
    def __init__(self, args):
        self.args = args
        self.logins = 0
        self.pages = 0
        self.next_id = 90000
        self.read = set()

    async def on_login(self, c):
        self.logins += 1
        if self.args.scenario == "nomarker":
            await c.send(b"Welcome! Forums are starting...\r\n")
            return
        await c.start_packets(tree())
        if self.logins == 1 and self.args.scenario == "drop-first":
            await asyncio.sleep(0.05)
            await c.close()
        if self.logins == 1 and self.args.scenario == "oversize":
            await c.send(bytes([1]) + struct.pack(">I", 0x7FFFFFFF) + b"x" * 16)

    async def on_text(self, c, line):
        pass

    async def after_first_page(self, c):
        if self.args.scenario == "unasked":
            reply = {"id": "80000", "forumId": "1", "parentId": "1044", "subject": "Re: Thread 1044",
                     "author": {"name": "carol"}, "date": "2026-03-01T09:00:00Z",
                     "body": "\x1b[35mUnasked\x1b[0m reply"}
            await c.send_event({"type": "newMessage", "message": reply, "rootId": "1044"})
        elif self.args.scenario == "malformed":
            await c.send(raw(b"not json") + raw(b"[1,2]") + frame({"type": 5})
                         + frame({"type": "threadList", "forumId": 1, "threads": []})
                         + frame({"type": "newMessage", "message": {"id": "1"}})
                         + frame({"type": "deleted", "id": 1044})
                         + frame({"type": "readState", "forumId": "3", "unread": 7}))

    async def on_frame(self, c, obj):
        kind = obj.get("type")
        if kind == "tree":
            await c.send_event(tree(self.read))
        elif kind == "threads":
            forum = obj.get("forumId")
            listed = forum_threads(forum)
            before = obj.get("beforeId")
            if before is not None:
                ids = [t["id"] for t in listed]
                listed = listed[ids.index(before) + 1:] if before in ids else []
            event = {"type": "threadList", "forumId": forum, "threads": listed[:PAGE],
                     "totalThreads": len(forum_threads(forum))}
            if before is not None:
                event["append"] = True
            await c.send_event(event)
            self.pages += 1
            # The session asks twice as it connects (for the forum the tree selected, then its refresh):
            # what follows the second answer is not overwritten by a later one.
            if self.pages == 2:
                await self.after_first_page(c)
        elif kind == "thread":
            asked = obj.get("rootId", "")
            real = root_of(asked)
            await c.send_event({"type": "threadMessages", "rootId": real, "messages": thread_messages(real)})
        elif kind in ("post", "reply"):
            self.next_id += 1
            message = {"id": str(self.next_id), "forumId": obj.get("forumId", "1"),
                       "subject": obj.get("subject", "Re:"), "author": {"name": self.args.user},
                       "isOwn": True, "date": "2026-03-02T10:00:00Z", "body": obj.get("body", "")}
            root_id = message["id"]
            if kind == "reply":
                message["parentId"] = obj.get("parentId")
                root_id = root_of(obj.get("parentId", ""))
            await c.send(frame({"type": "posted", "message": message})
                         + frame({"type": "newMessage", "message": message, "rootId": root_id}))
        elif kind == "markRead":
            self.read.add(obj.get("forumId"))
            await c.send_event({"type": "readState", "forumId": obj.get("forumId"), "unread": 0})
        elif kind == "search":
            hits = [root("1", 1040), thread_messages("1040")[3]]
            await c.send_event({"type": "searchResults", "forumId": obj.get("forumId"), "messages": hits})
        elif kind == "edit":
            edited = dict(thread_messages(root_of(obj.get("id", "")))[0])
            edited.update({"id": obj.get("id"), "body": obj.get("body", "")})
            await c.send_event({"type": "edited", "message": edited})
        elif kind == "delete":
            await c.send_event({"type": "deleted", "id": obj.get("id")})
        elif kind in ("block", "unblock"):
            await c.send_event({"type": "blocks", "users": [obj.get("user")] if kind == "block" else []})
        elif kind == "report":
            await c.send_event({"type": "reportFiled"})
        elif kind == "logoff":
            await c.close()


scripted_board.SCENARIOS["TAVREN-FORUMS"] = ForumsScenario


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scenario", default="forums",
                        choices=["forums", "nomarker", "drop-first", "unasked", "oversize", "malformed"])
    parser.add_argument("--front-end", default="TAVREN-FORUMS")
    parser.add_argument("--user", default="alice")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--record")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    scripted_board.add_life_arguments(parser)
    args = parser.parse_args()
    return scripted_board.run(Board(args))


if __name__ == "__main__":
    sys.exit(main())
