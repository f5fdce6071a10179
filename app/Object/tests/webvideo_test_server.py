#!/usr/bin/env python3
"""Stand-in for the video service's search feed, for trying the web-video search by hand.

Listens on 127.0.0.1 (the port given, or a free one; printed on the first line of stdout).
Set the program's "WebVideo/SearchHost" to http://127.0.0.1:PORT. Answers
  /feeds/api/videos?q=TEXT&...   a JSON-C feed of six videos whose titles name TEXT
  /vi/ID/hqdefault.jpg           a 120 x 90 picture (PNG bytes) in a colour of the id
Anything else answers 404. Ends on Ctrl+C or when its parent is gone.
"""

import argparse
import http.server
import json
import os
import struct
import sys
import threading
import time
import urllib.parse
import zlib


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


COLOURS = [(200, 40, 40), (40, 160, 60), (40, 80, 200), (220, 160, 20), (140, 40, 180),
           (20, 160, 170)]


def make_handler(port):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def answer(self, status, kind, body):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/feeds/api/videos":
                text = urllib.parse.parse_qs(url.query).get("q", [""])[0][:80]
                items = []
                for i in range(6):
                    vid = "vid%d" % i
                    items.append({
                        "id": vid,
                        "title": "%s video %d" % (text, i + 1),
                        "updated": "2013-0%d-01T00:00:00.000Z" % (i + 1),
                        "description": "A video about %s" % text,
                        "uploader": "tester%d" % i,
                        "thumbnail": {"hqDefault": "http://127.0.0.1:%d/vi/%s/hqdefault.jpg"
                                                   % (port, vid)},
                    })
                feed = {"apiVersion": "2.1", "data": {"totalItems": 6, "items": items}}
                self.answer(200, "application/json", json.dumps(feed).encode("utf-8"))
                return
            parts = url.path.split("/")
            if len(parts) == 4 and parts[1] == "vi" and parts[3] == "hqdefault.jpg":
                index = sum(parts[2].encode("utf-8")) % len(COLOURS)
                self.answer(200, "image/png", png(120, 90, COLOURS[index]))
                return
            self.answer(404, "text/plain", b"not found")

    return Handler


def exit_with_parent():
    parent = os.getppid()
    while True:
        time.sleep(0.5)
        if os.getppid() != parent:
            os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), lambda *a: None)
    port = server.server_address[1]
    server.RequestHandlerClass = make_handler(port)
    server.daemon_threads = True
    print(port, flush=True)
    threading.Thread(target=exit_with_parent, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
