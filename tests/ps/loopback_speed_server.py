#!/usr/bin/env python3
"""Loopback stand-in for the speed-test service and the connectivity-test file.

Serves __down?bytes=N and accepts POST __up through one shared link per direction, paced to a known
rate, so that a measured speed can be compared with the truth. /connecttest.txt answers in one of
several ways (right text, a portal page, a stall, a reset, an error status). The test drives it through
POST /__config (JSON, also clears the counters) and reads GET /__stats. Prints its port on the first
line of standard output, then serves until killed.
"""
import json
import socket
import struct
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

CHUNK = 65536
# Uploads are read in larger pieces: reading costs Python more per call than writing.
UP_CHUNK = 262144
FILLER = bytes(range(256)) * (CHUNK // 256)
STOP = threading.Event()


class Link:
    """One direction of a link: each piece of data waits for its own slot at `bps` bits per second.

    Slots are handed out in arrival order from a shared clock, so any number of connections together
    get exactly the rate. A reader that the scheduler wakes late may catch up on at most SLACK seconds
    of missed slots (a busy machine would otherwise lose link time); an idle link builds up no more
    credit than that."""

    SLACK = 0.05

    def __init__(self):
        self.lock = threading.Lock()
        self.bps = 0.0
        self.next = 0.0

    def set(self, bps):
        with self.lock:
            self.bps = float(bps or 0)
            self.next = 0.0

    def take(self, n):
        with self.lock:
            if self.bps <= 0:
                return
            now = time.monotonic()
            start = max(self.next, now - self.SLACK)
            self.next = start + n * 8.0 / self.bps
            done = self.next
        # The piece leaves when its slot ends, as on a real link of that speed.
        delay = done - time.monotonic()
        if delay > 0:
            time.sleep(delay)


DOWN = Link()
UP = Link()
STATE_LOCK = threading.Lock()
CONFIG = {}
STATS = {}


def reset(cfg):
    global CONFIG, STATS
    with STATE_LOCK:
        CONFIG = {
            'downMbps': 0, 'upMbps': 0,
            'downBurst': 0,          # bytes of each download sent at once, before the pacing starts
            'down': 'ok',            # ok | status | stall
            'up': 'ok',              # ok | status | reset
            'pingDelaysMs': [0],     # per empty download, in order; the last one repeats
            'pingFail': [],          # 1-based numbers of empty downloads answered with 503
            'web': 'ok',             # ok | other | status | stall | stallbody | reset
        }
        CONFIG.update(cfg or {})
        STATS = {'ping': 0, 'down': 0, 'up': 0, 'upOk': 0, 'web': 0, 'downBytes': 0, 'upBytes': 0, 'agents': [],
                 'downActive': 0, 'downMaxActive': 0, 'upActive': 0, 'upMaxActive': 0,
                 # first and last moment bytes moved, in seconds on the server's clock: what the link delivered
                 'downFirst': None, 'downLast': None, 'upFirst': None, 'upLast': None}
    DOWN.set(CONFIG['downMbps'] * 1e6)
    UP.set(CONFIG['upMbps'] * 1e6)


def count(key, n=1):
    with STATE_LOCK:
        STATS[key] += n


def moved(direction, n):
    now = time.monotonic()
    with STATE_LOCK:
        STATS[direction + 'Bytes'] += n
        if STATS[direction + 'First'] is None:
            STATS[direction + 'First'] = now
        STATS[direction + 'Last'] = now


class Active:
    """Counts the transfers of one direction in progress, and the most seen at once."""

    def __init__(self, key):
        self.key = key

    def __enter__(self):
        with STATE_LOCK:
            STATS[self.key + 'Active'] += 1
            STATS[self.key + 'MaxActive'] = max(STATS[self.key + 'MaxActive'], STATS[self.key + 'Active'])

    def __exit__(self, *exc):
        with STATE_LOCK:
            STATS[self.key + 'Active'] -= 1


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def note_agent(self):
        a = self.headers.get('User-Agent', '')
        with STATE_LOCK:
            if a not in STATS['agents']:
                STATS['agents'].append(a)

    def reply(self, status, body=b'', ctype='text/plain', close=False):
        self.send_response(status)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        if close:
            self.send_header('Connection', 'close')
            self.close_connection = True
        self.end_headers()
        if body:
            self.wfile.write(body)

    def reset_connection(self):
        # SO_LINGER with a zero time-out turns the close into a TCP reset.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
        self.close_connection = True
        self.connection.close()

    def do_GET(self):
        u = urlparse(self.path)
        if u.path == '/__stats':
            with STATE_LOCK:
                body = json.dumps(STATS).encode()
            return self.reply(200, body, 'application/json')
        if u.path == '/connecttest.txt':
            return self.web()
        if u.path == '/__down':
            self.note_agent()
            n = int(parse_qs(u.query).get('bytes', ['0'])[0])
            if n == 0:
                return self.ping()
            with Active('down'):
                return self.down(n)
        self.reply(404, b'not here')

    def do_POST(self):
        u = urlparse(self.path)
        length = int(self.headers.get('Content-Length', '0'))
        if u.path == '/__config':
            cfg = json.loads(self.rfile.read(length) or b'{}')
            reset(cfg)
            return self.reply(200, b'{}', 'application/json')
        if u.path == '/__up':
            self.note_agent()
            with Active('up'):
                return self.up(length)
        self.rfile.read(length)
        self.reply(404, b'not here')

    def ping(self):
        with STATE_LOCK:
            STATS['ping'] += 1
            k = STATS['ping']
            delays = CONFIG['pingDelaysMs'] or [0]
            delay = delays[min(k, len(delays)) - 1]
            fail = k in CONFIG['pingFail']
        if delay:
            time.sleep(delay / 1000.0)
        self.reply(503 if fail else 200)

    def down(self, n):
        count('down')
        mode = CONFIG['down']
        if mode == 'status':
            return self.reply(403, b'<html>forbidden</html>', 'text/html')
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', str(n))
        self.end_headers()
        if mode == 'stall':
            STOP.wait(120)
            self.close_connection = True
            return
        burst = min(int(CONFIG['downBurst']), n)
        left = n
        try:
            while left > 0:
                piece = min(CHUNK, left)
                if n - left >= burst:
                    DOWN.take(piece)
                self.wfile.write(FILLER[:piece])
                left -= piece
                moved('down', piece)
        except (BrokenPipeError, ConnectionResetError, OSError):
            self.close_connection = True

    def up(self, length):
        count('up')
        mode = CONFIG['up']
        if mode == 'reset':
            return self.reset_connection()
        left = length
        # readinto a buffer of our own: allocating each piece would cap the rate this server can take.
        buf = memoryview(bytearray(UP_CHUNK))
        try:
            while left > 0:
                piece = min(UP_CHUNK, left)
                if mode == 'ok':
                    UP.take(piece)
                got = 0
                while got < piece:
                    n = self.rfile.readinto(buf[got:piece])
                    if not n:
                        self.close_connection = True
                        return
                    got += n
                left -= piece
                moved('up', piece)
        except (BrokenPipeError, ConnectionResetError, OSError):
            self.close_connection = True
            return
        if mode == 'status':
            return self.reply(403, b'uploads refused')
        count('upOk')
        self.reply(200, b'{}', 'application/json')

    def web(self):
        count('web')
        mode = CONFIG['web']
        if mode == 'ok':
            return self.reply(200, b'Microsoft Connect Test')
        if mode == 'other':
            return self.reply(200, b'<html><body>Ingrese al portal del hotel para navegar</body></html>', 'text/html')
        if mode == 'status':
            return self.reply(500, b'Microsoft Connect Test')
        if mode == 'reset':
            return self.reset_connection()
        if mode == 'stallbody':
            self.send_response(200)
            self.send_header('Content-Length', '22')
            self.end_headers()
            self.wfile.write(b'Microsoft')
            self.wfile.flush()
        STOP.wait(120)
        self.close_connection = True


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 64


def main():
    reset({})
    srv = Server(('127.0.0.1', 0), Handler)
    print(srv.server_address[1], flush=True)
    try:
        srv.serve_forever(poll_interval=0.2)
    finally:
        STOP.set()


if __name__ == '__main__':
    main()
