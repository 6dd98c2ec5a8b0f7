#!/usr/bin/python3
"""The HTTP end of a board for the transfer tests, on 127.0.0.1 at a port the kernel picks.

Prints "PORT <n>" once it listens, then one JSON line per request it handled (method, path, Host header and
what the request's handler adds).  Stops when its standard
input closes, so it never outlives the test.

  GET  /file/<name>          the file from --dir, with Content-Length
  GET  /status/<code>        that status and a short body (none for 204 and 304)
  GET  /empty                200 with an empty body
  GET  /big/<n>              200 with n bytes, announced
  GET  /unannounced/<n>      200 with n bytes and no Content-Length (the connection's close ends it)
  GET  /cut/<name>           the file's headers and half its bytes, then the connection closes
  GET  /stall                reads the request and answers nothing until the client goes away
  GET  /redirect?to=<url>    302 to the URL
  POST /upload               200; the body's length and SHA-256, Content-Type and X-Filename are reported
  POST /fail                 500
  POST /redirect?to=<url>    307 to the URL
  DELETE <anything>          200
"""
import argparse
import hashlib
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    directory = "."

    def log_message(self, format, *args):
        pass

    def report(self, **fields):
        fields.update(method=self.command, path=self.path, host=self.headers.get("Host"))
        sys.stdout.write(json.dumps(fields) + "\n")
        sys.stdout.flush()

    def reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def stream(self, size):
        chunk = b"\xab" * (1 << 20)
        left = size
        try:
            while left > 0:
                piece = chunk[: min(left, len(chunk))]
                self.wfile.write(piece)
                left -= len(piece)
        except OSError:
            pass  # the client stopped reading

    def target(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        return query.get("to", [""])[0]

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith("/file/"):
            name = os.path.basename(urllib.parse.unquote(path[len("/file/"):]))
            full = os.path.join(self.directory, name)
            if not os.path.isfile(full):
                self.report(status=404)
                return self.reply(404, b"missing")
            size = os.path.getsize(full)
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            with open(full, "rb") as source:
                while True:
                    chunk = source.read(1 << 20)
                    if not chunk:
                        break
                    self.wfile.write(chunk)
            self.report(status=200, size=size)
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.report(status=code)
            if code in (204, 304):
                self.send_response(code)
                self.end_headers()
            else:
                self.reply(code, b"status page")
        elif path == "/empty":
            self.report(status=200, size=0)
            self.reply(200)
        elif path.startswith("/big/") or path.startswith("/unannounced/"):
            announced = path.startswith("/big/")
            size = int(path.rsplit("/", 1)[1])
            self.report(status=200, size=size)
            self.send_response(200)
            if announced:
                self.send_header("Content-Length", str(size))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            self.stream(size)
        elif path.startswith("/cut/"):
            name = os.path.basename(urllib.parse.unquote(path[len("/cut/"):]))
            with open(os.path.join(self.directory, name), "rb") as source:
                data = source.read()
            self.report(status=200, size=len(data), cut=len(data) // 2)
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            # The end of our side only, so the client reads what was sent before it sees the close.
            self.connection.shutdown(socket.SHUT_WR)
            try:
                self.rfile.read(1)
            except OSError:
                pass
        elif path == "/stall":
            self.report(status=0)
            self.close_connection = True
            try:
                self.rfile.read(1)  # returns once the client closes its end
            except OSError:
                pass
        elif path == "/redirect":
            self.report(status=302)
            self.reply(302, headers=[("Location", self.target())])
        else:
            self.report(status=404)
            self.reply(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        digest = hashlib.sha256()
        left = length
        while left > 0:
            chunk = self.rfile.read(min(left, 1 << 20))
            if not chunk:
                break
            digest.update(chunk)
            left -= len(chunk)
        path = urllib.parse.urlsplit(self.path).path
        code = {"/upload": 200, "/fail": 500, "/redirect": 307}.get(path, 404)
        self.report(status=code, length=length - left, sha256=digest.hexdigest(),
                    contentType=self.headers.get("Content-Type"), filename=self.headers.get("X-Filename"))
        if code == 307:
            return self.reply(307, headers=[("Location", self.target())])
        self.reply(code, b"ok" if code == 200 else b"no")

    def do_DELETE(self):
        self.report(status=200)
        self.reply(200)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", default=".")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()
    Handler.directory = options.dir
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    sys.stdin.read()  # the test closed its end, or went away
    os._exit(0)


if __name__ == "__main__":
    main()
