"""An FTP server on 127.0.0.1 for the tests: serves a folder to one user.

Prints "PORT <n>" once it listens (port 0 picks a free one). --fake NAME=F
adds the name F to the listings of folder NAME without any file behind it,
the way a damaged or hostile server could list it. --trickle N sends every
file at N bytes a second, N bytes at a time (a hostile or failing server that
never stalls outright). --mute accepts connections and never says anything.
"""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="uploadhis")
    parser.add_argument("--password", default="583920")
    parser.add_argument("--fake", action="append", default=[])
    parser.add_argument("--trickle", type=int, default=0)
    parser.add_argument("--mute", action="store_true")
    args = parser.parse_args()

    if args.mute:
        import socket
        import time
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.bind(("127.0.0.1", args.port))
        sock.listen(16)
        sys.stdout.write("PORT %d\n" % sock.getsockname()[1])
        sys.stdout.flush()
        held = []
        while True:
            conn, _ = sock.accept()
            held.append(conn)

    fakes = {}
    for item in args.fake:
        folder, _, name = item.partition("=")
        fakes.setdefault(folder.strip("/"), []).append(name)

    class FakeListingFS(AbstractedFS):
        def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
            yield from super().format_mlsx(basedir, listing, perms, facts, ignore_err)
            rel = self.fs2ftp(basedir).strip("/")
            for name in fakes.get(rel, []):
                yield ("type=file;size=1;perm=r; %s\r\n" % name).encode("utf-8")

        def format_list(self, basedir, listing, ignore_err=True):
            yield from super().format_list(basedir, listing, ignore_err)
            rel = self.fs2ftp(basedir).strip("/")
            for name in fakes.get(rel, []):
                yield ("-rw-r--r--   1 owner    group           1 Jan 01 00:00 %s\r\n" % name).encode("utf-8")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = FakeListingFS
    handler.passive_ports = None
    if args.trickle > 0:
        class Trickle(ThrottledDTPHandler):
            write_limit = args.trickle
        handler.dtp_handler = Trickle
    handler.banner = "test peer ready"
    server = FTPServer(("127.0.0.1", args.port), handler)
    sys.stdout.write("PORT %d\n" % server.socket.getsockname()[1])
    sys.stdout.flush()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
