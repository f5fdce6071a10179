#!/usr/bin/env python3
"""Map service stand-in for the map dialog's tests and for running the program by hand.

Listens on 127.0.0.1 (a free port, or --port; printed on the first line of stdout) and answers
the map service's endpoints:
  /maps/api/staticmap                 a PNG of the asked size whose pixel (i, j) is
                                      red = world x & 255, green = world y & 255, blue = zoom,
                                      world x = floor(centre x - width / 2 + i + 0.5) at that zoom
  /maps/api/geocode/json              answers looked up by "address" or "latlng"
  /maps/api/place/textsearch/json     answers looked up by "query"
  /maps/api/directions/json           answers looked up by "origin|destination"
Answers come from DIR/script.json (re-read at each request): "<path>?<value>" maps to
  {"body": text, "status": HTTP status, "stall": true to send the head and nothing more,
   "picture": "wrong_size" | "empty" | "huge" for a static map}
and a path alone ("/maps/api/staticmap") to the answer for any value of it. Without an entry a
JSON endpoint answers ZERO_RESULTS, except that, with no script at all (run by hand), "Paris" and
reverse geocoding are answered. Each request is appended to DIR/requests.jsonl. With --key, a
request with another "key" answers 403. The server ends when its parent is gone.
"""

import argparse
import http.server
import json
import math
import os
import struct
import sys
import threading
import time
import urllib.parse
import zlib


def png(width, height, pixel):
    rows = bytearray()
    for j in range(height):
        rows.append(0)
        for i in range(width):
            rows.extend(pixel(i, j))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


def png_claiming(width, height):
    """A well-formed PNG head claiming a large size, with a few pixels of data."""
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0" * 16)) + chunk(b"IEND", b""))


def world(lat, lng, zoom):
    size = 256.0 * (2 ** zoom)
    lat = max(-85.0511287798066, min(85.0511287798066, lat))
    s = math.sin(lat * math.pi / 180.0)
    return ((lng + 180.0) / 360.0 * size,
            (0.5 - math.log((1 + s) / (1 - s)) / (4 * math.pi)) * size)


def static_map(query):
    lat, lng = (float(v) for v in query["center"].split(","))
    zoom = int(query["zoom"])
    width, height = (int(v) for v in query["size"].split("x"))
    cx, cy = world(lat, lng, zoom)
    x0 = cx - width / 2.0 + 0.5
    y0 = cy - height / 2.0 + 0.5
    return png(width, height, lambda i, j: (int(math.floor(x0 + i)) & 255,
                                            int(math.floor(y0 + j)) & 255, zoom & 255))


def by_hand(path, value):
    if path.endswith("/place/textsearch/json") or path.endswith("/geocode/json"):
        if value.lower() == "paris":
            return {"status": "OK", "results": [{"formatted_address": "Paris, France",
                    "geometry": {"location": {"lat": 48.856614, "lng": 2.3522219}}}]}
        if "," in value and path.endswith("/geocode/json"):
            return {"status": "OK", "results": [{"formatted_address": "Near " + value,
                    "geometry": {"location": dict(zip(("lat", "lng"),
                                                      map(float, value.split(","))))}}]}
    return {"status": "ZERO_RESULTS", "results": []}


def make_handler(folder, key):
    log_path = os.path.join(folder, "requests.jsonl")
    script_path = os.path.join(folder, "script.json")
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def answer(self, status, body, kind, stall=False):
            try:
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.flush()
                if stall:
                    time.sleep(60)
                    return
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def do_GET(self):
            split = urllib.parse.urlsplit(self.path)
            query = {k: v[0] for k, v in urllib.parse.parse_qs(split.query,
                                                                 keep_blank_values=True).items()}
            with lock:
                with open(log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps({"target": self.path, "path": split.path,
                                        "query": query}) + "\n")
                try:
                    with open(script_path, encoding="utf-8") as f:
                        script = json.load(f)
                except FileNotFoundError:
                    script = None
                except ValueError:
                    script = {}
            if key is not None and query.get("key") != key:
                self.answer(403, b'{"status":"REQUEST_DENIED"}', "application/json")
                return
            path = split.path
            if path.endswith("/staticmap"):
                entry = (script or {}).get(path, {})
                if entry.get("status", 200) != 200 or entry.get("stall"):
                    self.answer(int(entry.get("status", 200)), b"", "image/png",
                                entry.get("stall", False))
                    return
                kind = entry.get("picture")
                if kind == "empty":
                    body = b""
                elif kind == "wrong_size":
                    body = png(3, 2, lambda i, j: (1, 2, 3))
                elif kind == "huge":
                    body = png_claiming(30000, 30000)
                else:
                    try:
                        body = static_map(query)
                    except (KeyError, ValueError):
                        self.answer(400, b"", "text/plain")
                        return
                self.answer(200, body, "image/png")
                return
            if path.endswith("/directions/json"):
                value = query.get("origin", "") + "|" + query.get("destination", "")
            else:
                value = query.get("query", query.get("address", query.get("latlng", "")))
            if script is None:
                self.answer(200, json.dumps(by_hand(path, value)).encode(), "application/json")
                return
            entry = script.get(path + "?" + value, script.get(path))
            if entry is None:
                entry = {"body": '{"status":"ZERO_RESULTS","results":[],"routes":[]}'}
            self.answer(int(entry.get("status", 200)), entry.get("body", "").encode(),
                        "application/json", entry.get("stall", False))

    return Handler


def exit_with_parent():
    parent = os.getppid()
    while True:
        time.sleep(0.5)
        if os.getppid() != parent:
            os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--key")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port),
                                             make_handler(args.dir, args.key))
    server.daemon_threads = True
    port = server.server_address[1]
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()
    # The port for the tests' launcher: written beside, then renamed into place.
    with open(os.path.join(args.dir, "port.tmp"), "w") as out:
        out.write("%d\n" % port)
    os.replace(os.path.join(args.dir, "port.tmp"), os.path.join(args.dir, "port"))
    threading.Thread(target=exit_with_parent, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
