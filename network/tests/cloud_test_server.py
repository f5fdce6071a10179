#!/usr/bin/env python3
"""HTTPS stand-in for the cloud service, for the client's tests.

Listens on 127.0.0.1 (a free port, written to DIR/port), answers each request from the
script DIR/script.json and records each request in DIR/requests.jsonl before answering.

The script is {"responses": [answer, ...]}: answers are used in order and the last one repeats;
a changed script starts again from its first answer. An answer may hold
  "status"        HTTP status (200)
  "headers"       [[name, value], ...]; a Content-Type of application/json is added unless given
  "body"          text of the body, or "body_hex" for bytes
  "repeat_bytes"  a body of that many "x" bytes, streamed
  "drop"          true: close the connection without answering
The certificates (a CA, a server certificate for IP 127.0.0.1 signed by it, and a second CA that
signed nothing) are made with openssl in CERTS when they are not there yet.
"""

import argparse
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time

CHUNK = 1 << 20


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
    run("req", "-x509", *ec, "-keyout", "other-ca.key", "-out", "other-ca.pem", "-days", "2",
        "-subj", "/CN=Kavel Other CA")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.tmp", "-days", "2", "-extfile", "ext.cnf")
    os.replace(os.path.join(folder, "server.tmp"), os.path.join(folder, "server.pem"))


class Script:
    def __init__(self, folder):
        self.path = os.path.join(folder, "script.json")
        self.lock = threading.Lock()
        self.text = None
        self.used = 0

    def next_answer(self):
        with self.lock:
            try:
                with open(self.path, encoding="utf-8") as f:
                    text = f.read()
            except FileNotFoundError:
                text = '{"responses": [{"status": 404, "body": ""}]}'
            if text != self.text:
                self.text, self.used = text, 0
            answers = json.loads(text)["responses"]
            answer = answers[min(self.used, len(answers) - 1)]
            self.used += 1
            return answer


def make_handler(folder, script):
    log_path = os.path.join(folder, "requests.jsonl")
    log_lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def read_body(self):
            if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
                body = b""
                while True:
                    size = int(self.rfile.readline().strip().split(b";")[0], 16)
                    if size == 0:
                        self.rfile.readline()
                        return body
                    body += self.rfile.read(size)
                    self.rfile.readline()
            length = int(self.headers.get("Content-Length", "0"))
            return self.rfile.read(length) if length else b""

        def answer(self):
            body = self.read_body()
            record = {"method": self.command, "target": self.path,
                      "headers": [[k, v] for k, v in self.headers.items()],
                      "body_hex": body.hex()}
            with log_lock, open(log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(record) + "\n")
            a = script.next_answer()
            if a.get("drop"):
                self.close_connection = True
                return
            if "repeat_bytes" in a:
                size = int(a["repeat_bytes"])
                payload = None
            elif "body_hex" in a:
                payload = bytes.fromhex(a["body_hex"])
                size = len(payload)
            else:
                payload = a.get("body", "").encode("utf-8")
                size = len(payload)
            self.send_response(int(a.get("status", 200)))
            headers = a.get("headers", [])
            if not any(k.lower() == "content-type" for k, _ in headers):
                headers = headers + [["Content-Type", "application/json"]]
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            try:
                if payload is not None:
                    self.wfile.write(payload)
                else:
                    block = b"x" * CHUNK
                    left = size
                    while left > 0:
                        n = min(left, CHUNK)
                        self.wfile.write(block[:n])
                        left -= n
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

        do_GET = answer
        do_POST = answer
        do_PUT = answer
        do_DELETE = answer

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
    args = parser.parse_args()

    make_certificates(args.certs)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.certs, "server.pem"),
                            os.path.join(args.certs, "server.key"))

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             make_handler(args.dir, Script(args.dir)))
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    port_tmp = os.path.join(args.dir, "port.tmp")
    with open(port_tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_tmp, os.path.join(args.dir, "port"))
    threading.Thread(target=exit_with_parent, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
