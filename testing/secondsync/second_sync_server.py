#!/usr/bin/env python3
"""A stateful HTTPS stand-in for the second sync service, for the sync engine's tests.

Speaks the service's Thrift calls (binary protocol over HTTP POST) on 127.0.0.1, from the Python
code generated out of the same interface file as the engine's (--py names its folder). The port
goes to DIR/port; every call is recorded in DIR/requests.jsonl before it is answered, and the
created, updated and deleted notes go to DIR/state.json after it.

The test writes DIR/control.json; a new "sequence" starts over from it:
  "users"            {name: {"password": text, "shard": text}}
  "consumer_key", "consumer_secret"   what authenticate accepts
  "version_ok"       the answer of checkVersion (default true)
  "update_count"     the account's update count (default: the last chunk's high number)
  "chunks"           [{"after": N, "high": N, "notebooks": [guid], "notes": [note]}]: the chunk
                     answering getSyncChunk(afterUSN = "after"); "after" defaults to the high
                     number of the chunk before (0 for the first)
                     note: {"guid", "notebook", "updated", "deleted", "resources":
                            [{"guid", "mime", "fileName", "hex", "hash"}]}
  "app_data"         {note guid: value}
  "list_stored"      the last chunk also lists the notes createNote stored (default false)
  "expire_after"     tokens issued so far expire after this many calls that carry one
  "faults"           [{"at": N, "kind": "drop" | "stall" | "status" | "garbage" | "half" |
                       "huge_string" | "huge_list" | "nested" | "wait", "status": 500,
                       "seconds": 30}] for the Nth request (from 1); "wait" holds the request
                     until DIR/release exists. DIR/count holds the number of requests received.
The certificates (a CA, a server certificate for 127.0.0.1 and one for another name, and a
second CA's certificate for 127.0.0.1) are made with openssl in CERTS when they are not there;
--cert picks the server's certificate (server, othername, otherca).
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time


def make_certificates(folder):
    os.makedirs(folder, exist_ok=True)
    if os.path.exists(os.path.join(folder, "done")):
        return

    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for ca in ("ca", "ca2"):
        run("req", "-x509", *ec, "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2",
            "-subj", "/CN=Kavel Test " + ca)
    for name, ca, san in (("server", "ca", "IP:127.0.0.1"),
                          ("othername", "ca", "DNS:other.invalid"),
                          ("otherca", "ca2", "IP:127.0.0.1")):
        run("req", *ec, "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name)
        with open(os.path.join(folder, name + ".cnf"), "w") as f:
            f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n" % san)
        run("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", name + ".cnf")
    open(os.path.join(folder, "done"), "w").close()


def load_modules(py):
    sys.path.insert(0, py)
    global UserStore, NoteStore, ttypes, TTransport, TBinaryProtocol, TMessageType, TType
    from secondsync import UserStore, NoteStore, ttypes  # noqa: F401
    from thrift.transport import TTransport  # noqa: F401
    from thrift.protocol import TBinaryProtocol  # noqa: F401
    from thrift.Thrift import TMessageType, TType  # noqa: F401


class Service:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.control_text = None
        self.reset({})

    def reset(self, control):
        self.control = control
        self.users = control.get("users", {})
        self.tokens = {}
        self.token_count = 0
        self.calls_with_token = 0
        self.expire_after = int(control.get("expire_after", 0))
        self.expired = False
        self.chunks = []
        after = 0
        for chunk in control.get("chunks", []):
            chunk = dict(chunk)
            chunk.setdefault("after", after)
            after = chunk.get("high", 0)
            self.chunks.append(chunk)
        last_high = self.chunks[-1].get("high", 0) if self.chunks else 0
        self.update_count = int(control.get("update_count", last_high))
        self.app_data = dict(control.get("app_data", {}))
        self.notes = {}
        for chunk in self.chunks:
            for note in chunk.get("notes", []):
                self.notes[note["guid"]] = dict(note)
        self.faults = {int(f["at"]): f for f in control.get("faults", [])}
        self.count = 0
        self.usn = self.update_count
        self.deleted = []

    def reload(self):
        try:
            with open(os.path.join(self.folder, "control.json")) as f:
                text = f.read()
        except OSError:
            return
        if text != self.control_text:
            self.control_text = text
            self.reset(json.loads(text))
            open(os.path.join(self.folder, "requests.jsonl"), "w").close()

    def record(self, entry):
        with open(os.path.join(self.folder, "requests.jsonl"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def save(self):
        state = {"notes": self.notes, "app_data": self.app_data, "deleted": self.deleted}
        tmp = os.path.join(self.folder, "state.tmp")
        with open(tmp, "w") as f:
            json.dump(state, f)
        os.replace(tmp, os.path.join(self.folder, "state.json"))

    # The user a token names; raises as the service does for a bad or expired one.
    def user_of(self, token):
        self.calls_with_token += 1
        if self.expire_after and not self.expired and self.calls_with_token > self.expire_after:
            self.expired = True
            self.tokens = {}
        if token not in self.tokens:
            raise ttypes.EDAMUserException(
                errorCode=ttypes.EDAMErrorCode.AUTH_EXPIRED if self.expired
                else ttypes.EDAMErrorCode.INVALID_AUTH, parameter="authenticationToken")
        return self.tokens[token]


def resource_record(resource):
    if resource is None:
        return None
    data = resource.data or ttypes.Data()
    attrs = resource.attributes
    return {"guid": resource.guid, "mime": resource.mime, "width": resource.width,
            "height": resource.height, "size": data.size,
            "hash": (data.bodyHash or b"").decode("latin-1"),
            "hex": (data.body or b"").hex(),
            "fileName": attrs.fileName if attrs else None,
            "timestamp": attrs.timestamp if attrs else None,
            "attachment": attrs.attachment if attrs else None}


def note_record(note):
    attrs = note.attributes
    app = attrs.applicationData if attrs else None
    return {"guid": note.guid, "title": note.title, "content": note.content,
            "notebook": note.notebookGuid,
            "resources": [resource_record(r) for r in (note.resources or [])],
            "source": attrs.source if attrs else None,
            "contentClass": attrs.contentClass if attrs else None,
            "keysOnly": sorted(app.keysOnly) if app and app.keysOnly is not None else None,
            "fullMap": app.fullMap if app else None}


def to_note(record):
    resources = []
    for r in record.get("resources", []):
        body = bytes.fromhex(r.get("hex", ""))
        resources.append(ttypes.Resource(
            guid=r.get("guid"), noteGuid=record["guid"], mime=r.get("mime"),
            data=ttypes.Data(bodyHash=r.get("hash", "").encode("latin-1"), size=len(body)),
            attributes=ttypes.ResourceAttributes(fileName=r.get("fileName"))))
    return ttypes.Note(guid=record["guid"], title=record.get("title", "note"),
                       notebookGuid=record.get("notebook"), updated=record.get("updated", 0),
                       deleted=record.get("deleted"), resources=resources or None)


class UserHandler:
    def __init__(self, service):
        self.s = service

    def checkVersion(self, clientName, major, minor):
        self.s.record({"call": "checkVersion", "client": clientName, "major": major,
                       "minor": minor})
        return bool(self.s.control.get("version_ok", True))

    def authenticate(self, username, password, consumerKey, consumerSecret):
        s = self.s
        s.record({"call": "authenticate", "user": username,
                  "key_ok": consumerKey == s.control.get("consumer_key") and
                  consumerSecret == s.control.get("consumer_secret")})
        # User names are matched without regard to letter case, as the service does; the
        # account keeps its own spelling.
        username = next((n for n in s.users if n.lower() == username.lower()), username)
        user = s.users.get(username)
        if user is None or user.get("password") != password:
            raise ttypes.EDAMUserException(errorCode=ttypes.EDAMErrorCode.INVALID_AUTH,
                                           parameter="password")
        if consumerKey != s.control.get("consumer_key") or \
                consumerSecret != s.control.get("consumer_secret"):
            raise ttypes.EDAMUserException(errorCode=ttypes.EDAMErrorCode.INVALID_AUTH,
                                           parameter="consumerKey")
        s.token_count += 1
        token = "T%d" % s.token_count
        s.tokens[token] = username
        return ttypes.AuthenticationResult(
            currentTime=1, authenticationToken=token, expiration=2,
            user=ttypes.User(id=1, username=username, shardId=user.get("shard", "s1")))

    def getUser(self, token):
        s = self.s
        s.record({"call": "getUser", "token": token})
        name = s.user_of(token)
        return ttypes.User(id=1, username=name, shardId=s.users[name].get("shard", "s1"))


class NoteHandler:
    def __init__(self, service, path):
        self.s = service
        self.path = path

    def check(self, call, token, **fields):
        entry = {"call": call, "path": self.path, "token": token}
        entry.update(fields)
        self.s.record(entry)
        return self.s.user_of(token)

    def getSyncState(self, token):
        self.check("getSyncState", token)
        return ttypes.SyncState(currentTime=1700000000000, fullSyncBefore=1600000000000,
                                updateCount=self.s.update_count)

    def getSyncChunk(self, token, afterUSN, maxEntries, fullSyncOnly):
        s = self.s
        self.check("getSyncChunk", token, after=afterUSN, max=maxEntries, full=fullSyncOnly)
        for chunk in s.chunks:
            if chunk["after"] == afterUSN:
                notes = [to_note(s.notes.get(n["guid"], n)) for n in chunk.get("notes", [])]
                if s.control.get("list_stored") and chunk is s.chunks[-1]:
                    listed = {n["guid"] for n in chunk.get("notes", [])}
                    notes += [to_note(n) for g, n in sorted(s.notes.items())
                              if g not in listed and n.get("stored")]
                notebooks = [ttypes.Notebook(guid=g, name=g) for g in chunk.get("notebooks", [])]
                return ttypes.SyncChunk(currentTime=1, chunkHighUSN=chunk.get("high", 0),
                                        updateCount=chunk.get("update_count", s.update_count),
                                        notes=notes or None, notebooks=notebooks or None)
        return ttypes.SyncChunk(currentTime=1, chunkHighUSN=s.update_count,
                                updateCount=s.update_count)

    def find_resource(self, guid):
        for note in self.s.notes.values():
            for r in note.get("resources", []):
                if r.get("guid") == guid:
                    return r
        return None

    def getResourceData(self, token, guid):
        self.check("getResourceData", token, guid=guid)
        r = self.find_resource(guid)
        if r is None:
            raise ttypes.EDAMNotFoundException(identifier="Resource.guid", key=guid)
        return bytes.fromhex(r.get("hex", ""))

    def getNoteApplicationDataEntry(self, token, guid, key):
        self.check("getNoteApplicationDataEntry", token, guid=guid, key=key)
        if guid not in self.s.app_data:
            raise ttypes.EDAMNotFoundException(identifier="Note.guid", key=guid)
        return self.s.app_data[guid]

    def setNoteApplicationDataEntry(self, token, guid, key, value):
        self.check("setNoteApplicationDataEntry", token, guid=guid, key=key, value=value)
        if guid not in self.s.notes:
            raise ttypes.EDAMNotFoundException(identifier="Note.guid", key=guid)
        self.s.app_data[guid] = value
        self.s.usn += 1
        return self.s.usn

    def store(self, note, guid):
        s = self.s
        s.usn += 1
        record = note_record(note)
        record["guid"] = guid
        record["updated"] = 1700000000000 + s.usn * 1000
        record["stored"] = True
        for i, r in enumerate(record["resources"]):
            r["guid"] = "%s-r%d" % (guid, i)
        s.notes[guid] = record
        return to_note(record)

    def createNote(self, token, note):
        self.check("createNote", token, note=note_record(note))
        return self.store(note, "note%d" % (len(self.s.notes) + 1))

    def updateNote(self, token, note):
        self.check("updateNote", token, note=note_record(note))
        if note.guid not in self.s.notes:
            raise ttypes.EDAMNotFoundException(identifier="Note.guid", key=note.guid)
        return self.store(note, note.guid)

    def deleteNote(self, token, guid):
        self.check("deleteNote", token, guid=guid)
        note = self.s.notes.get(guid)
        if note is None or note.get("deleted"):
            raise ttypes.EDAMNotFoundException(identifier="Note.guid", key=guid)
        note["deleted"] = 1700000000000
        self.s.deleted.append(guid)
        self.s.usn += 1
        return self.s.usn


def reply_head(name, seqid):
    # A strict binary reply header, then the result struct's field 0.
    return (struct.pack(">i", -2147418112 | 2) + struct.pack(">i", len(name)) + name.encode() +
            struct.pack(">i", seqid))


def crafted(kind, name, seqid):
    head = reply_head(name, seqid)
    if kind == "huge_string":
        # Field 0 (a string or binary result) claiming 2 GiB.
        return head + struct.pack(">bhi", 11, 0, 0x7FFFFFFF) + b"abcd"
    if kind == "huge_list":
        # Field 0 (a SyncChunk) whose notes claim 2^31 - 1 entries.
        return head + struct.pack(">bh", 12, 0) + struct.pack(">bhbi", 15, 4, 12, 0x7FFFFFFF)
    # nested: 100,000 records, each the first field of the one around it.
    return head + struct.pack(">bh", 12, 0) + struct.pack(">bh", 12, 99) * 100000


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        service = self.server.service
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with service.lock:
            service.reload()
            service.count += 1
            fault = service.faults.get(service.count)
            tmp = os.path.join(service.folder, "count.tmp")
            with open(tmp, "w") as f:
                f.write(str(service.count))
            os.replace(tmp, os.path.join(service.folder, "count"))
        name, seqid = "", 0
        try:
            t = TTransport.TMemoryBuffer(body)
            name, _, seqid = TBinaryProtocol.TBinaryProtocol(t).readMessageBegin()
        except Exception:
            pass
        if fault:
            kind = fault["kind"]
            if kind in ("drop", "stall"):
                if kind == "stall":
                    time.sleep(float(fault.get("seconds", 30)))
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if kind == "status":
                self.send_response(int(fault.get("status", 500)))
                self.send_header("Location", "https://127.0.0.1/elsewhere")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if kind in ("huge_string", "huge_list", "nested"):
                self.answer(crafted(kind, name, seqid))
                return
            if kind == "wait":
                # Held until the test lets it go, then answered as usual.
                release = os.path.join(service.folder, "release")
                deadline = time.time() + 30
                while not os.path.exists(release) and time.time() < deadline:
                    time.sleep(0.005)
            if kind == "garbage":
                self.answer(bytes(range(7, 250, 3)) * 3)
                return
        if self.path == "/edam/user":
            processor = UserStore.Processor(UserHandler(service))
        elif self.path.startswith("/edam/note/"):
            processor = NoteStore.Processor(NoteHandler(service, self.path))
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        out = TTransport.TMemoryBuffer()
        with service.lock:
            processor.process(TBinaryProtocol.TBinaryProtocol(TTransport.TMemoryBuffer(body)),
                              TBinaryProtocol.TBinaryProtocol(out))
            service.save()
        reply = out.getvalue()
        if fault and fault["kind"] == "half":
            self.send_response(200)
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply[:len(reply) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.answer(reply)

    def answer(self, reply):
        self.send_response(200)
        self.send_header("Content-Type", "application/x-thrift")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--py", required=True)
    parser.add_argument("--cert", default="server")
    args = parser.parse_args()
    load_modules(args.py)
    make_certificates(args.certs)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.certs, args.cert + ".pem"),
                            os.path.join(args.certs, args.cert + ".key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.service = Service(args.dir)
    tmp = os.path.join(args.dir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, os.path.join(args.dir, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
