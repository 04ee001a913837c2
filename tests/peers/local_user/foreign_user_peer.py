"""Another local user for the single-instance tests (run as root).

Modes (the other user is "nobody" unless --uid says otherwise):
  squat FOLDER NAME     as the other user: make FOLDER (mode 0777) and listen
                        on FOLDER/NAME, the way a user who got there first would
  listen PATH [--chown] as root: bind PATH (handing the file to the other user
                        with --chown), then become the other user and listen,
                        so that the process answering is the other user's
  connect PATH          as the other user: connect to PATH and send a hand-over
                        of kind 1 with the text "-log"; prints "REPLY <n>" or
                        "REFUSED <why>"

A listener prints "READY" once it listens, then answers every connection
with the 4-byte value 1 (a hand-over "taken") and prints "GOT <n>" with the
number of bytes it received.
"""
import argparse
import os
import socket
import struct
import sys


def become(uid, gid):
    os.setgroups([])
    os.setgid(gid)
    os.setuid(uid)


def serve(sock):
    sock.listen(4)
    print("READY", flush=True)
    while True:
        conn, _ = sock.accept()
        conn.settimeout(2.0)
        got = b""
        try:
            while len(got) < 8 + 255:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                got += chunk
                if len(got) >= 8 and len(got) >= 8 + struct.unpack("<I", got[4:8])[0]:
                    break
        except OSError:
            pass
        print("GOT %d" % len(got), flush=True)
        try:
            conn.sendall(struct.pack("<i", 1))
        except OSError:
            pass
        conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["squat", "listen", "connect"])
    parser.add_argument("path")
    parser.add_argument("name", nargs="?")
    parser.add_argument("--chown", action="store_true")
    parser.add_argument("--uid", type=int, default=65534)
    parser.add_argument("--gid", type=int, default=65534)
    args = parser.parse_args()

    if args.mode == "squat":
        become(args.uid, args.gid)
        os.makedirs(args.path, exist_ok=True)
        os.chmod(args.path, 0o777)
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.bind(os.path.join(args.path, args.name))
        serve(sock)
    elif args.mode == "listen":
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.bind(args.path)
        if args.chown:
            os.chown(args.path, args.uid, args.gid)
        # The credentials a peer sees are those in force when listen() is called.
        become(args.uid, args.gid)
        serve(sock)
    else:
        become(args.uid, args.gid)
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(10.0)
        try:
            sock.connect(args.path)
            sock.sendall(struct.pack("<II", 1, 5) + b"-log\0")
            reply = sock.recv(4)
        except OSError as e:
            print("REFUSED %s" % e, flush=True)
            return 0
        print("REPLY %d" % (struct.unpack("<i", reply)[0] if len(reply) == 4 else -1), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
