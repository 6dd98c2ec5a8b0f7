#!/usr/bin/env python3
"""A fake push relay for the registrar's tests.

    fake_relay.py CERT KEY SCRIPT

Serves HTTPS on 127.0.0.1 on a free port and prints "port N" first.  SCRIPT is JSON: an object mapping
"METHOD PATH" (for example "POST /v1/devices") to a list of replies, each [status, body]; a body that is
an object or list is sent as JSON, a string as it stands, null as no body.  Each request takes the next
reply of its route; a route without replies left answers 500.  Every request is printed as one JSON line:
{"method", "path", "authorization", "contentType", "body"}.  The relay stops when its standard input
closes (the test ended) or after five minutes.
"""
import http.server
import json
import ssl
import sys
import threading


def main():
    cert, key, script = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace") if length else None
            route = self.command + " " + self.path
            with lock:
                replies = script.get(route) or []
                status, reply = replies.pop(0) if replies else (500, {"error": "unscripted"})
                print(json.dumps({"method": self.command, "path": self.path,
                                  "authorization": self.headers.get("Authorization"),
                                  "contentType": self.headers.get("Content-Type"),
                                  "body": body}), flush=True)
            if reply is None:
                data = b""
            elif isinstance(reply, str):
                data = reply.encode()
            else:
                data = json.dumps(reply).encode()
            self.send_response(status)
            if data:
                self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        do_GET = do_POST = do_PUT = do_DELETE = handle_any

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)

    def stop_when_input_closes():
        sys.stdin.read()
        server.shutdown()

    threading.Thread(target=stop_when_input_closes, daemon=True).start()
    limit = threading.Timer(300, server.shutdown)
    limit.daemon = True
    limit.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
