#!/usr/bin/env python3
"""An update feed server for the update checker's tests.

    feed_server.py CERT KEY SCRIPT

Serves HTTPS on 127.0.0.1 on a free port and prints "port N" first.  SCRIPT is JSON: an object mapping a
path without its query (for example "/api/update-check") to a list of replies, each [status, body]; a body
that is an object or list is sent as JSON, a string as it stands.  The reply "hang" takes the request and
never answers.  Each request takes the next reply of its path; a path without replies left answers 404.
Every request's raw request line is printed as one JSON line {"line": …}.  The server stops when its
standard input closes (the test ended) or after five minutes.
"""
import http.server
import json
import ssl
import sys
import threading


def main():
    cert, key, script = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
    lock = threading.Lock()
    stop = threading.Event()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            route = self.path.split("?", 1)[0]
            with lock:
                replies = script.get(route) or []
                reply = replies.pop(0) if replies else [404, "not scripted"]
                print(json.dumps({"line": self.requestline}), flush=True)
            if reply == "hang":
                stop.wait()
                return
            status, body = reply
            data = body.encode() if isinstance(body, str) else json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)

    def stop_when_input_closes():
        sys.stdin.read()
        stop.set()
        server.shutdown()

    threading.Thread(target=stop_when_input_closes, daemon=True).start()
    limit = threading.Timer(300, lambda: (stop.set(), server.shutdown()))
    limit.daemon = True
    limit.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
