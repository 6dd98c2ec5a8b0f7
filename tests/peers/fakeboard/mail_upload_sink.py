#!/usr/bin/env python3
"""The HTTPS attachment upload of a Tavren board for the mail tests: http.server behind ssl.

It listens on 127.0.0.1 on --port (one the kernel picks by default) and prints "PORT <n>".  Every request is read whole and
printed as one line "REQUEST " + JSON: the method, the path, every header (names lowercased; values as the
raw bytes read as Latin-1) and the body in Base64.  It answers with --status and the bytes of --reply
(a Python bytes literal, so that a test can send a body that is not UTF-8); "{n}" in it becomes the number of
the request, from 1, so that every file gets an id of its own.  It ends when its standard
input closes.  A GET is answered the same way (the attachment downloads); the path /stall never ends its body.
"""

import argparse
import ast
import base64
import http.server
import json
import socketserver
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        headers = {name.lower(): value for name, value in self.headers.items()}
        entry = {"method": self.command, "path": self.path, "headers": headers,
                 "body": base64.b64encode(body).decode("ascii")}
        print("REQUEST " + json.dumps(entry), flush=True)
        with self.server.lock:
            self.server.count += 1
            reply = self.server.reply.replace(b"{n}", str(self.server.count).encode())
        self.send_response(self.server.status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_PUT = do_POST

    def do_GET(self):
        """A download: --status and the --reply bytes; the path /stall sends the headers and the first bytes of
        a longer body, then nothing more until the sink ends."""
        print("REQUEST " + json.dumps({"method": "GET", "path": self.path, "headers": {}, "body": ""}), flush=True)
        reply = self.server.reply
        if self.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", str(len(reply) + 1000000))
            self.end_headers()
            self.wfile.write(reply)
            self.wfile.flush()
            self.server.ending.wait()
            return
        self.send_response(self.server.status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def get_request(self):
        sock, address = self.socket.accept()
        return self.context.wrap_socket(sock, server_side=True), address

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--reply", default='b\'{"fileId": 1}\'')
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.status = args.status
    server.reply = ast.literal_eval(args.reply)
    server.count = 0
    server.lock = threading.Lock()
    server.ending = threading.Event()
    server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.context.load_cert_chain(args.cert, args.key)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.ending.set()
    server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
