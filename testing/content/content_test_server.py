#!/usr/bin/env python3
"""HTTPS stand-in for the background content server, for the download windows' tests.

Listens on 127.0.0.1 (a free port, written to DIR/port), answers each request by its target (path
and query) from DIR/routes.json and records each request in DIR/requests.jsonl before answering.

routes.json is {"sequence": N, "routes": {target: [answer, ...]}}: a target's answers are used in
order and its last one repeats; a new sequence starts every target from its first answer. A
target not listed gets 404. An answer may hold
  "status"     HTTP status (200)
  "headers"    [[name, value], ...]
  "body_hex"   the body's bytes
  "half"       true: announce the whole body, send its first half and close the connection
  "stall"      seconds to wait before answering (the connection stays open meanwhile)
The certificates (a CA and a server certificate for IP 127.0.0.1 signed by it) are made with
openssl in CERTS when they are not there yet.

With --sample the server writes routes.json itself: a small catalogue of each orientation with
previews, item documents and packages, for running the program by hand against it (the
settings Download/BackgroundServer = https://127.0.0.1:PORT and Download/CaFile = CERTS/ca.pem).
"""

import argparse
import http.server
import io
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import zipfile
import zlib

PORTRAIT_LIST = ("/kavel/background/list?version=2&thwidth=201&thheight=201&prwidth=300"
                 "&prheight=429&width=1080&height=1920&contenttype=xml")
LANDSCAPE_LIST = ("/kavel/background/list?version=2&thwidth=201&thheight=201&prwidth=429"
                  "&prheight=300&width=1920&height=1080&contenttype=xml")


def png(width, height, rgb):
    """A plain PNG of one colour."""
    def chunk(kind, data):
        body = kind + data
        return (len(data).to_bytes(4, "big") + body +
                (zlib.crc32(body) & 0xffffffff).to_bytes(4, "big"))
    row = b"\0" + bytes(rgb) * width
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 2, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def package(title, landscape, rgb):
    size = (429, 300) if landscape else (300, 429)
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(title + "/Thumbnail.png", png(size[0] // 3, size[1] // 3, rgb))
        z.writestr(title + "/Preview.png", png(size[0], size[1], rgb))
        z.writestr(title + "/Background.png", png(size[0] * 2, size[1] * 2, rgb))
    return out.getvalue()


def write_sample(folder, port):
    base = "https://127.0.0.1:%d" % port
    items = [(1, "Spring", False, (120, 200, 120)), (2, "Ocean", False, (90, 140, 220)),
             (3, "Sunset", False, (240, 150, 90)), (4, "Meadow", True, (150, 210, 110)),
             (5, "Night", True, (60, 60, 120))]
    routes = {}
    for landscape, target in ((False, PORTRAIT_LIST), (True, LANDSCAPE_LIST)):
        chosen = [i for i in items if i[2] == landscape]
        xml = "<backgroundlist><count>%d</count>" % len(chosen)
        for ident, title, _, rgb in chosen:
            xml += ('<backgrounditem id="%d"><thumbnailurl>%s/t/%d.png</thumbnailurl>'
                    "<previewurl>%s/pv/%d.png</previewurl><filesize>%d</filesize>"
                    '<title lang="en">%s</title></backgrounditem>'
                    % (ident, base, ident, base, ident, 1000 * ident, title))
        routes[target] = [{"body_hex": (xml + "</backgroundlist>").encode().hex()}]
    for ident, title, landscape, rgb in items:
        size = (429, 300) if landscape else (300, 429)
        routes["/pv/%d.png" % ident] = [{"body_hex": png(size[0], size[1], rgb).hex()}]
        query = "width=1920&height=1080" if landscape else "width=1080&height=1920"
        item = "/kavel/background/download?%s&id=%d&contenttype=xml" % (query, ident)
        reply = "<backgrounddownload><backgroundurl>%s/p/%d.zip</backgroundurl>" \
                "</backgrounddownload>" % (base, ident)
        routes[item] = [{"body_hex": reply.encode().hex()}]
        routes["/p/%d.zip" % ident] = [{"body_hex": package(title, landscape, rgb).hex()}]
    with open(os.path.join(folder, "routes.json"), "w", encoding="utf-8") as f:
        json.dump({"sequence": 1, "routes": routes}, f)


def make_certificates(folder):
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(os.path.join(folder, "server.pem")):
        return

    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Kavel Test CA")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.tmp", "-days", "2", "-extfile", "ext.cnf")
    os.replace(os.path.join(folder, "server.tmp"), os.path.join(folder, "server.pem"))


class Routes:
    def __init__(self, folder):
        self.path = os.path.join(folder, "routes.json")
        self.lock = threading.Lock()
        self.sequence = None
        self.used = {}

    def next_answer(self, target):
        with self.lock:
            try:
                with open(self.path, encoding="utf-8") as f:
                    root = json.load(f)
            except (FileNotFoundError, ValueError):
                root = {"sequence": 0, "routes": {}}
            if root.get("sequence") != self.sequence:
                self.sequence, self.used = root.get("sequence"), {}
            answers = root.get("routes", {}).get(target)
            if not answers:
                return {"status": 404}
            n = self.used.get(target, 0)
            self.used[target] = n + 1
            return answers[min(n, len(answers) - 1)]


def make_handler(folder, routes):
    log_path = os.path.join(folder, "requests.jsonl")
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with log_lock, open(log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps({"method": self.command, "target": self.path}) + "\n")
            a = routes.next_answer(self.path)
            if a.get("stall"):
                time.sleep(float(a["stall"]))
            payload = bytes.fromhex(a.get("body_hex", ""))
            try:
                self.send_response(int(a.get("status", 200)))
                for k, v in a.get("headers", []):
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                if a.get("half"):
                    self.wfile.write(payload[:len(payload) // 2])
                    self.wfile.flush()
                    self.close_connection = True
                    return
                self.wfile.write(payload)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

    return Handler


def exit_with_parent():
    """Ends the server when the test program that started it is gone."""
    parent = os.getppid()
    while True:
        time.sleep(0.5)
        if os.getppid() != parent:
            os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--sample", action="store_true")
    args = parser.parse_args()

    make_certificates(args.certs)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.certs, "server.pem"),
                            os.path.join(args.certs, "server.key"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             make_handler(args.dir, Routes(args.dir)))
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    if args.sample:
        write_sample(args.dir, server.server_address[1])
    port_tmp = os.path.join(args.dir, "port.tmp")
    with open(port_tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_tmp, os.path.join(args.dir, "port"))
    if not args.sample:
        threading.Thread(target=exit_with_parent, daemon=True).start()
    else:
        print("serving on https://127.0.0.1:%d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
