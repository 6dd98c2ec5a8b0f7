#!/usr/bin/env python3
"""An HTTPS server of update archives and their signatures for the self-installer's tests.

    archive_server.py CERT KEY FOLDER SCRIPT

Serves HTTPS on 127.0.0.1 on a free port and prints "port N" first.  SCRIPT is JSON: an object mapping a
path without its query (for example "/u/tavren-terminal-512.tar.gz") to [status, file]: the file's bytes, read from FOLDER
when the request comes, are the body, sent with the status as it stands (200, 206, 404 …).  A third item
"held", [status, file, "held"], keeps the answer back until a line "release" arrives on standard input, so
a test can look at its client while the request is open.  The reply "hang" takes the request and never
answers; a path not in SCRIPT answers 404.  Each request's path is printed as one JSON line {"path": …}
when it arrives.  The server stops when its standard input closes.
"""
import http.server
import json
import os
import ssl
import sys
import threading


def main():
    cert, key, folder, script = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
    stop = threading.Event()
    released = threading.Event()  # also set by the stop, so that no held answer outlives the server

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            route = self.path.split("?", 1)[0]
            print(json.dumps({"path": route}), flush=True)
            reply = script.get(route)
            if reply == "hang":
                stop.wait()
                return
            if reply is None:
                status, data = 404, b"not here"
            else:
                status, name = reply[0], reply[1]
                if reply[2:] == ["held"]:
                    released.wait()
                    if stop.is_set():
                        return
                with open(os.path.join(folder, name), "rb") as source:
                    data = source.read()
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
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

    def follow_input():
        for line in sys.stdin:
            if line.strip() == "release":
                released.set()
        stop.set()
        released.set()
        server.shutdown()

    threading.Thread(target=follow_input, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
