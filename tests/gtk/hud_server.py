#!/usr/bin/python3
"""A loopback HTTPS server for the HUD test page.

Serves PAGE at /overlay, a Basic authentication challenge at /auth, a 5 MB
attachment at /download, takes POST /report from the page, and writes one
line per request ("GET /overlay?app=1.2.1") and per report ("REPORT {...}")
to LOG. With --operations FILE, the page's "/*OPERATIONS*/[]" becomes the
JSON list of FILE's lines; with --status N the page comes with that status;
with --cut-off the page up to its script comes, then the connection is reset. Listens on
127.0.0.1 and ::1 only. Ends on SIGTERM.

The benchmark runs the same server in its own process: HudServer, with a
function that hears each request and report as it comes in.
"""
import argparse
import errno
import http.server
import json
import signal
import socket
import ssl
import struct
import sys
import threading
import time


class HudServer:
    """Serves `page` at /overlay over HTTPS on 127.0.0.1 and ::1 (where the
    machine has it), on `port`. `hear(kind, text)` is called on a server
    thread for each request ("GET", the path) and each report the page
    POSTs ("REPORT", the body)."""

    def __init__(self, port, cert, key, page, hear, status=200, cut_off=False):
        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *_):
                pass

            def answer(self, code, headers, body):
                self.send_response(code)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                hear("GET", self.path)
                path = self.path.split("?")[0]
                if path == "/auth":
                    self.answer(401, [("WWW-Authenticate", 'Basic realm="HUD sign-in"')], b"sign in")
                    return
                if path == "/download":
                    self.answer(200, [("Content-Type", "application/octet-stream"),
                                      ("Content-Disposition", 'attachment; filename="qv-download.bin"')],
                                b"\0" * (5 << 20))
                    return
                if path != "/overlay":
                    self.send_error(404)
                    return
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if cut_off:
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

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                hear("REPORT", self.rfile.read(length).decode("utf-8", "replace"))
                self.send_response(204)
                self.send_header("Content-Length", "0")
                self.end_headers()

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

        class Server6(Server):
            address_family = socket.AF_INET6

        self.servers = []
        for server_class, address in ((Server, "127.0.0.1"), (Server6, "::1")):
            try:
                server = server_class((address, port), Handler)
            except OSError as error:
                if address == "::1" and error.errno != errno.EADDRINUSE:
                    continue  # a machine without IPv6 loopback
                self.close()
                raise OSError(error.errno, "cannot serve the HUD page on %s port %d (another run of the tests or "
                              "the benchmark?): %s" % (address, port, error.strerror))
            server.socket = context.wrap_socket(server.socket, server_side=True)
            self.servers.append(server)
            threading.Thread(target=server.serve_forever, daemon=True).start()

    def close(self):
        for server in self.servers:
            server.shutdown()
            server.server_close()
        self.servers = []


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

    def write(kind, text):
        with lock:
            log.write(kind + " " + text.replace("\n", " ") + "\n")

    server = HudServer(args.port, args.cert, args.key, page, write, status=args.status, cut_off=args.cut_off)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    print("ready", flush=True)
    stop.wait()
    server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
