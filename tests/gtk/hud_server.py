#!/usr/bin/python3
"""A loopback HTTPS server for the HUD test page.

Serves PAGE at /overlay, takes POST /report from the page, and writes one
line per request ("GET /overlay?app=1.2.1") and per report ("REPORT {...}")
to LOG. With --operations FILE, the page's "/*OPERATIONS*/[]" becomes the
JSON list of FILE's lines; with --status N the page comes with that status;
with --cut-off the page up to its script comes, then the connection is reset. Listens on
127.0.0.1 and ::1 only. Ends on SIGTERM.
"""
import argparse
import http.server
import json
import signal
import socket
import ssl
import struct
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--operations")
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--cut-off", action="store_true")
    args = parser.parse_args()

    with open(args.page, "rb") as page_file:
        page = page_file.read()
    if args.operations:
        with open(args.operations, encoding="utf-8") as operations_file:
            operations = json.dumps(operations_file.read().split())
        page = page.replace(b"/*OPERATIONS*/[]", operations.encode("utf-8"))
    log = open(args.log, "a", buffering=1)
    lock = threading.Lock()

    def write(line):
        with lock:
            log.write(line + "\n")

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def do_GET(self):
            write("GET " + self.path)
            if self.path.split("?")[0] == "/overlay":
                self.send_response(args.status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if args.cut_off:
                    # The server dies mid-page, after the part that draws the panel.
                    self.wfile.write(page[:page.index(b"<script>")])
                    self.wfile.flush()
                    time.sleep(1)
                    # Reset, as a server that dies leaves the connection.
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    self.connection.close()
                    self.close_connection = True
                    return
                self.wfile.write(page)
            else:
                self.send_error(404)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("utf-8", "replace")
            write("REPORT " + body.replace("\n", " "))
            self.send_response(204)
            self.end_headers()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

    class Server6(Server):
        address_family = socket.AF_INET6

    servers = []
    for server_class, address in ((Server, "127.0.0.1"), (Server6, "::1")):
        try:
            server = server_class((address, args.port), Handler)
        except OSError:
            if address == "::1":
                continue  # a machine without IPv6 loopback
            raise
        server.socket = context.wrap_socket(server.socket, server_side=True)
        servers.append(server)
        threading.Thread(target=server.serve_forever, daemon=True).start()

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print("ready", flush=True)
    stop.wait()
    for server in servers:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
