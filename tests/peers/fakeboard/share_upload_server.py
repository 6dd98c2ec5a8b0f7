#!/usr/bin/env python3
"""The HTTPS upload side of a Tavren board for the share program's tests: http.server behind ssl.

It listens on 127.0.0.1 on a port the kernel picks and prints "PORT <n>".  Every POST is read to its end
(streamed, never held whole) and answered with the next status of --statuses (the last one again for later
requests); each request is printed as one line "REQUEST " + JSON with the method, path, Content-Type,
X-Filename (as raw bytes read as Latin-1), Content-Length, the number of body bytes read and their SHA-256.
With --cert2/--key2, connections after the first --swap-after requests present the second certificate.  The
server ends when its standard input closes.
"""

import argparse
import hashlib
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
        server = self.server
        length = int(self.headers.get("Content-Length", "0"))
        digest, read = hashlib.sha256(), 0
        while read < length:
            chunk = self.rfile.read(min(1 << 20, length - read))
            if not chunk:
                break
            digest.update(chunk)
            read += len(chunk)
        raw_name = self.headers.get("X-Filename")
        entry = {"method": self.command, "path": self.path, "contentType": self.headers.get("Content-Type"),
                 "filename": raw_name, "length": length, "read": read, "sha256": digest.hexdigest()}
        with server.lock:
            status = server.statuses[min(server.count, len(server.statuses) - 1)]
            server.count += 1
        print("REQUEST " + json.dumps(entry), flush=True)
        self.send_response(status)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"ok")

    do_PUT = do_POST


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def get_request(self):
        sock, address = self.socket.accept()
        with self.lock:
            context = self.second if self.second and self.count >= self.swap_after else self.first
        return context.wrap_socket(sock, server_side=True), address

    def handle_error(self, request, client_address):
        pass


def context_of(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--cert2")
    parser.add_argument("--key2")
    parser.add_argument("--swap-after", type=int, default=1)
    parser.add_argument("--statuses", default="200")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.lock = threading.Lock()
    server.count = 0
    server.statuses = [int(s) for s in args.statuses.split(",")]
    server.swap_after = args.swap_after
    server.first = context_of(args.cert, args.key)
    server.second = context_of(args.cert2, args.key2) if args.cert2 else None
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
