#!/usr/bin/python3
"""The HTTP end of a board for the transfer tests, on 127.0.0.1 at a port the kernel picks.

Prints "PORT <n>" once it listens, then one JSON line per request it handled (method, path, Host header and
what the request's handler adds).  Stops when its standard
input closes, so it never outlives the test.

  GET  /file/<name>          the file from --dir, with Content-Length
  GET  /status/<code>        that status and a short body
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
            self.reply(code, b"status page")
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
