#!/usr/bin/env python3
"""Plain HTTP stand-in for web servers and their proxy, for the clipboard picture tests.

Listens on 127.0.0.1 (a free port, printed on the first line of stdout) and answers as a proxy
would: the request line carries the whole URL. Each request is recorded in DIR/requests.jsonl
(method, target, version, headers) before it is answered from DIR/script.json, which maps a URL
path to an answer:
  "status"     HTTP status (200)
  "headers"    [[name, value], ...]
  "body_hex"   the body's bytes
  "piece"      send the body in pieces of this many bytes ...
  "gap_ms"     ... this long apart
  "repeat"     a streamed body of this many "x" bytes instead
  "stall"      true: send the head and then nothing
A path missing from the script answers 404. The server ends when its parent is gone.
"""

import argparse
import http.server
import json
import os
import sys
import threading
import time
import urllib.parse


def make_handler(folder):
    log_path = os.path.join(folder, "requests.jsonl")
    script_path = os.path.join(folder, "script.json")
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def do_GET(self):
            record = {"method": self.command, "target": self.path,
                      "version": self.request_version,
                      "headers": [[k, v] for k, v in self.headers.items()]}
            with lock:
                with open(log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(record) + "\n")
                try:
                    with open(script_path, encoding="utf-8") as f:
                        script = json.load(f)
                except (FileNotFoundError, ValueError):
                    script = {}
            path = urllib.parse.urlsplit(self.path).path or "/"
            a = script.get(path, {"status": 404, "body_hex": ""})
            body = bytes.fromhex(a.get("body_hex", ""))
            size = int(a["repeat"]) if "repeat" in a else len(body)
            try:
                self.send_response(int(a.get("status", 200)))
                for k, v in a.get("headers", []):
                    self.send_header(k, v)
                if not a.get("stall"):
                    self.send_header("Content-Length", str(size))
                self.end_headers()
                self.wfile.flush()
                if a.get("stall"):
                    time.sleep(60)
                    return
                if "repeat" in a:
                    block = b"x" * 65536
                    left = size
                    while left > 0:
                        n = min(left, len(block))
                        self.wfile.write(block[:n])
                        left -= n
                    return
                piece = int(a.get("piece", 0)) or len(body) or 1
                gap = float(a.get("gap_ms", 0)) / 1000.0
                for i in range(0, len(body), piece):
                    if i:
                        time.sleep(gap)
                    self.wfile.write(body[i:i + piece])
                    self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                pass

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
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.dir))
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
