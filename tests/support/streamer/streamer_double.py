#!/usr/bin/env python3
"""A stand-in for the streamer program in the tests.

It serves the streamer's side of the link on the user's local sockets: the control socket
"AurivestraStreamer<id>" takes "URL <address>", "RUN" and "CLOSE" (each answered with 1 and
appended to the log file), and on RUN it reports its format to the program's link socket and
sends what ffmpeg decodes from the address, in real time, as 16-bit PCM through the data sockets
"AurivestraStreamerPipe<id>PCM" and "...LIVE". It prints "listening" once all its sockets take
connections.
"""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time


def socket_folder():
    run = os.environ.get("XDG_RUNTIME_DIR")
    folder = os.path.join(run, "aurivestra") if run else os.path.join(tempfile.gettempdir(), "aurivestra-%d" % os.getuid())
    os.makedirs(folder, mode=0o700, exist_ok=True)
    return folder


def listen(name):
    path = os.path.join(socket_folder(), name)
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    return server, path


def read_line(connection):
    data = b""
    while not data.endswith(b"\n"):
        part = connection.recv(4096)
        if not part:
            break
        data += part
    return data.decode("utf-8", "replace").rstrip("\n")


class DataSocket:
    """Every connected reader gets every chunk; a reader that goes is forgotten."""

    def __init__(self, name):
        self.server, self.path = listen(name)
        self.readers = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            connection, _ = self.server.accept()
            with self.lock:
                self.readers.append(connection)

    def send(self, chunk):
        with self.lock:
            for r in list(self.readers):
                try:
                    r.sendall(chunk)
                except OSError:
                    self.readers.remove(r)


class Streamer:
    def __init__(self, options):
        self.options = options
        suffix = str(options.id) if options.id else ""
        self.link_name = "AurivestraStreamerLink" + suffix
        self.pcm = DataSocket("AurivestraStreamerPipe" + suffix + "PCM")
        self.live = DataSocket("AurivestraStreamerPipe" + suffix + "LIVE")
        self.url = ""
        self.feeder = None
        self.decoder = None

    def log(self, line):
        if self.options.log:
            with open(self.options.log, "a") as f:
                f.write(line + "\n")

    def ask_link(self, request):
        # The program listens once its recording starts, which a busy machine may hold up for
        # long: this asks until it answers, and the test that started it ends it.
        path = os.path.join(socket_folder(), self.link_name)
        while True:
            try:
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                    s.connect(path)
                    s.sendall((request + "\n").encode())
                    return read_line(s)
            except OSError:
                time.sleep(0.1)

    def feed(self):
        for request in ("PCM ", "LIVE", "CHAN %d" % self.options.channels, "FREQ %d" % self.options.rate):
            self.ask_link(request)
        self.decoder = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-i", self.url, "-f", "s16le",
             "-ac", str(self.options.channels), "-ar", str(self.options.rate), "-"],
            stdout=subprocess.PIPE)
        while True:
            chunk = self.decoder.stdout.read1(4096)
            if not chunk:
                break
            self.pcm.send(chunk)
            self.live.send(chunk)
        self.decoder.wait()

    def handle(self, request):
        self.log(request)
        if request.startswith("URL "):
            self.url = request[4:]
        elif request == "RUN" and self.url and not (self.feeder and self.feeder.is_alive()):
            self.feeder = threading.Thread(target=self.feed, daemon=True)
            self.feeder.start()
        return request != "CLOSE"

    def close(self):
        if self.decoder and self.decoder.poll() is None:
            self.decoder.kill()
        for path in (self.pcm.path, self.live.path):
            try:
                os.unlink(path)
            except OSError:
                pass


def end_with_the_test():
    """The test holds the other end of standard input: it closes when the test goes, also when
    it crashed before it could end this program."""
    sys.stdin.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-id", type=int, default=0)
    parser.add_argument("-left", type=int)
    parser.add_argument("-top", type=int)
    parser.add_argument("-hide", action="store_true")
    parser.add_argument("-topmost", action="store_true")
    parser.add_argument("-remote", action="store_true")
    parser.add_argument("--log", default="")
    parser.add_argument("--rate", type=int, default=22050)
    parser.add_argument("--channels", type=int, default=1)
    options = parser.parse_args()
    threading.Thread(target=end_with_the_test, daemon=True).start()
    streamer = Streamer(options)
    control, control_path = listen("AurivestraStreamer" + (str(options.id) if options.id else ""))
    print("listening", flush=True)
    going = True
    while going:
        connection, _ = control.accept()
        with connection:
            request = read_line(connection)
            if not request:
                continue   # a look whether the streamer is there
            going = streamer.handle(request)
            try:
                connection.sendall(b"1\n")
            except OSError:
                pass
    os.unlink(control_path)
    streamer.close()


if __name__ == "__main__":
    sys.exit(main())
