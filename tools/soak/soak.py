#!/usr/bin/python3
"""Soak run of the real program: one cue a second from an Art-Net desk at 44 frames a second,
64 outputs of mixed network kinds received by peers on loopback, the program's memory sampled
every few seconds. Prints a report and exits non-zero when a cue was lost, a line arrived twice
or out of order, or the resident memory grew by more than the allowed share after the warm-up.

Run it through scripts/soak.sh, which puts it inside a private network namespace: the program
broadcasts to 255.255.255.255 (tablets, UDP outputs, the Art-Net poll reply) and nothing of that
may leave the machine. This tool refuses to start outside such a namespace.

Only the Python standard library and Debian's python3-websockets are used.
"""

import argparse
import array
import asyncio
import hashlib
import json
import os
import re
import signal
import statistics
import struct
import subprocess
import sys
import time

import websockets

# ---------------------------------------------------------------------------------------------
# The show: every line's text carries its language letter and its number, so that a receiver
# can tell which line arrived in any wire format.

LANGUAGES = ["Caption", "French", "German"]
LETTERS = {"Caption": "C", "French": "F", "German": "G"}
LINE_RE = re.compile(rb"([CFG])#(\d{5})")
LINE_RE_TEXT = re.compile(r"([CFG])#(\d{5})")


def caption_text(letter, n):
    return f"{letter}#{n:05d} soak line"


def write_script(path, lines):
    """The program's script file: cells in Windows-1252 separated by 0x00, rows ended by 0x01."""
    header = ["Line", "CUE", "Justification", "Bright", "Speed", "Timing"] + LANGUAGES
    rows = [header]
    for n in range(1, lines + 1):
        rows.append([str(n), str(n), "Left", "100", "35", ""] +
                    [caption_text(LETTERS[lang], n) for lang in LANGUAGES])
    data = bytearray()
    for row in rows:
        data += b"\x00".join(c.encode("cp1252") for c in row) + b"\x01"
    with open(path, "wb") as f:
        f.write(data)


def write_settings(path):
    # Art-Net on universe 0.0.0, cues looked up in the CUE column (not as row numbers).
    with open(path, "w") as f:
        f.write("[General]\n"
                "dmxsetup.DMXSelector.ItemIndex=1\n"
                "dmxsetup.UniverseSpin.Value=0\n"
                "dmxsetup.SubnetSpin.Value=0\n"
                "dmxsetup.NetSpin.Value=0\n"
                "DMXSetup.UseListPosition=0\n")


class Arrivals:
    """(line number, arrival time) pairs in compact arrays: a day's run keeps 5.5 million."""

    def __init__(self):
        self.numbers = array.array("l")
        self.times = array.array("d")

    def append(self, item):
        self.numbers.append(item[0])
        self.times.append(item[1])

    def __len__(self):
        return len(self.numbers)

    def __iter__(self):
        return zip(self.numbers, self.times)

    def last_number(self):
        return self.numbers[-1] if self.numbers else None


class Output:
    """One output slot as the receiving peer sees it."""

    def __init__(self, kind, dest, language, port, by_count=False):
        self.kind = kind
        self.dest = dest          # the destination line of the configuration file
        self.language = language
        self.letter = LETTERS[language]
        self.port = port
        self.by_count = by_count  # signs get pictures: only counted, not read
        self.lines = Arrivals()
        self.wrong_language = 0
        self.pictures = 0
        self.repeated_pictures = 0
        self.last_picture = None
        self.repeats = 0          # tablet repeats of the same datagram
        self.sequence_errors = 0  # Zoom seq / OBS message-id not increasing
        self.last_sequence = None
        self.connections = 0
        self.other = 0            # messages without a line (display query, enquiry)
        self.name = f"{kind} {dest} ({language})"

    def take_text(self, text, now):
        found = False
        for m in LINE_RE_TEXT.finditer(text):
            found = True
            if m.group(1) != self.letter:
                self.wrong_language += 1
            self.lines.append((int(m.group(2)), now))
        if not found:
            self.other += 1

    def take_bytes(self, data, now):
        self.take_text(data.decode("cp1252", errors="replace"), now)

    def take_sequence(self, seq):
        if self.last_sequence is not None and seq <= self.last_sequence:
            self.sequence_errors += 1
        self.last_sequence = seq


def plan_outputs(base):
    """64 output slots: the kinds a show uses, languages spread over them.

    Ports start at base; the tablet entry and the one Text IP output on port 4000 (the program
    sends UTF-8 there) use their usual port numbers.
    """
    outs = []
    port = base

    def nxt():
        nonlocal port
        port += 1
        return port

    def lang(i):
        return LANGUAGES[i % len(LANGUAGES)]

    for i in range(2):
        p = nxt()
        outs.append(Output("TCP Lumivanta", f"127.0.0.1:{p}", lang(i), p, by_count=True))
    for i in range(2):
        p = nxt()
        outs.append(Output("TCP Lumivanta RGB", f"127.0.0.1:{p}", lang(i + 1), p, by_count=True))
    # One tablet entry makes one slot per language column, on consecutive UDP ports.
    for k, language in enumerate(LANGUAGES):
        outs.append(Output("TABLET Port", f"255.255.255.255:{1026 + k}", language, 1026 + k))
    for i in range(6):
        p = nxt()
        outs.append(Output("ZOOM Port", f"http://127.0.0.1:{p}/closedcaption?id=soak{i}", lang(i), p))
    for i in range(6):
        p = nxt()
        outs.append(Output("OBS Port", f"ws://127.0.0.1:{p}", lang(i + 2), p))
    outs.append(Output("TextIP Port", "127.0.0.1:4000", "Caption", 4000))
    for i in range(9):
        p = nxt()
        outs.append(Output("TextIP Port", f"127.0.0.1:{p}", "Caption", p))
    for i in range(15):
        p = nxt()
        # Half of them broadcast, as the kind's default destination does.
        addr = "255.255.255.255" if i % 2 else "127.0.0.1"
        outs.append(Output("UDP Port", f"{addr}:{p}", lang(i), p))
    while len(outs) < 64:
        p = nxt()
        outs.append(Output("TCP Port", f"127.0.0.1:{p}", lang(len(outs)), p))
    return outs


def write_outputs(path, outs):
    lines = []
    tablet_done = False
    for o in outs:
        if o.kind == "TABLET Port":
            if tablet_done:
                continue
            tablet_done = True
            lines += ["TABLET Port", "\t" + o.dest, "\tLanguage: Caption"]
        elif o.kind == "TextIP Port":
            lines += [o.kind, "\t" + o.dest]
        elif o.kind == "TCP Lumivanta RGB":
            lines += [o.kind, "\t" + o.dest, "\tLanguage: " + o.language, "\tColour: Amber",
                      "\tWidth: 352", "\tHeight: 64", "\tCustom Colour: 0xFFC000", "\tVersion: 2.3",
                      "\tBrightness: 100%"]
        else:
            lines += [o.kind, "\t" + o.dest, "\tLanguage: " + o.language]
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


# ---------------------------------------------------------------------------------------------
# Receiving peers.

class UdpPeer(asyncio.DatagramProtocol):
    def __init__(self, out, tablet):
        self.out = out
        self.tablet = tablet
        self.previous = None

    def datagram_received(self, data, addr):
        now = time.monotonic()
        if self.tablet:
            # The tablet timer repeats the last datagram (same suffix) four times a second.
            if data == self.previous:
                self.out.repeats += 1
                return
            self.previous = data
        if data == b"\x0b?0":
            self.out.other += 1
            return
        self.out.take_bytes(data, now)


class CountingUdp(asyncio.DatagramProtocol):
    def __init__(self):
        self.count = 0

    def datagram_received(self, data, addr):
        self.count += 1


async def line_stream_peer(out, reader, writer, separator, encoding):
    out.connections += 1
    buf = b""
    try:
        while True:
            chunk = await reader.read(65536)
            if not chunk:
                break
            buf += chunk
            while separator in buf:
                line, buf = buf.split(separator, 1)
                out.take_text(line.decode(encoding, errors="replace"), time.monotonic())
            if len(buf) > 1 << 20:
                out.other += 1
                buf = b""
    finally:
        writer.close()


def enquiry_answer(board):
    return f"\rW{352:04d}\rH{64:04d}\rB{board}\rV2.3".encode()


async def sign_peer(out, board, reader, writer):
    """The signs' TCP protocol: "GI" is answered, "SE"/"SB"/"SI" commands and BMP pictures counted."""
    out.connections += 1
    buf = b""
    try:
        while True:
            chunk = await reader.read(65536)
            if not chunk:
                break
            buf += chunk
            while buf:
                if buf.startswith(b"GI"):
                    buf = buf[2:]
                    out.other += 1
                    writer.write(enquiry_answer(board))
                elif buf.startswith(b"SE"):
                    if len(buf) < 6:
                        break
                    buf = buf[6:]
                elif buf.startswith(b"SB"):
                    if len(buf) < 4:
                        break
                    buf = buf[4:]
                elif buf.startswith(b"SI"):
                    if len(buf) < 3:
                        break
                    buf = buf[3:]
                elif buf.startswith(b"BM"):
                    if len(buf) < 6:
                        break
                    size = struct.unpack_from("<I", buf, 2)[0]
                    if size < 54 or size > 16 << 20:
                        out.other += 1
                        buf = buf[2:]
                        continue
                    if len(buf) < size:
                        break
                    digest = hashlib.sha1(buf[:size]).digest()
                    buf = buf[size:]
                    out.pictures += 1
                    out.lines.append((out.pictures, time.monotonic()))
                    if digest == out.last_picture:
                        out.repeated_pictures += 1
                    out.last_picture = digest
                else:
                    out.other += 1
                    buf = buf[1:]
    finally:
        writer.close()


async def zoom_peer(out, reader, writer):
    """A minimal HTTP/1.1 server standing in for the meeting client's caption URL."""
    out.connections += 1
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            lines = head.decode("latin-1").split("\r\n")
            request = lines[0].split(" ")
            length = 0
            for h in lines[1:]:
                if h.lower().startswith("content-length:"):
                    length = int(h.split(":", 1)[1])
            body = await reader.readexactly(length) if length else b""
            m = re.search(r"[?&]seq=(\d+)", request[1] if len(request) > 1 else "")
            if m:
                out.take_sequence(int(m.group(1)))
            now = time.monotonic()
            # The body holds the last three captions; only those after the last one seen are new.
            got = [int(x.group(2)) for x in LINE_RE_TEXT.finditer(body.decode("utf-8", "replace"))]
            for x in LINE_RE_TEXT.finditer(body.decode("utf-8", "replace")):
                if x.group(1) != out.letter:
                    out.wrong_language += 1
            last = out.lines.last_number()
            new = got
            if last is not None and last in got:
                new = got[len(got) - got[::-1].index(last):]
            for n in new:
                out.lines.append((n, now))
            writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nOK")
            await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError):
        pass
    finally:
        writer.close()


def obs_handler(out):
    async def handler(ws, path=None):
        out.connections += 1
        async for message in ws:
            now = time.monotonic()
            try:
                j = json.loads(message)
                out.take_sequence(int(j.get("message-id", "-1")))
                out.take_text(str(j.get("text", "")), now)
            except (ValueError, TypeError):
                out.other += 1
    return handler


# ---------------------------------------------------------------------------------------------
# The lighting desk: ArtDmx at a steady frame rate, the cue number in channels 1 (high byte)
# and 2 (low byte) of universe 0, and an ArtPoll every 3 seconds as a desk sends.

def art_dmx(sequence, cue):
    data = bytearray(512)
    data[0] = (cue >> 8) & 0xFF
    data[1] = cue & 0xFF
    data[100] = sequence & 0xFF  # other channels move too, as on a real desk
    return (b"Art-Net\x00" + struct.pack("<H", 0x5000) + bytes([0, 14, sequence & 0xFF, 0, 0, 0]) +
            struct.pack(">H", 512) + bytes(data))


ART_POLL = b"Art-Net\x00" + struct.pack("<H", 0x2000) + bytes([0, 14, 0, 0])


class Desk:
    def __init__(self, rate, cues, lines, target):
        self.rate = rate
        self.total = cues
        self.lines = lines
        self.target = target
        self.sent = []        # (cue number, monotonic time the value first went out)
        self.frames = 0
        self.late_frames = 0  # frames sent more than one frame period late
        self.done = asyncio.Event()

    async def run(self, lead_in):
        loop = asyncio.get_running_loop()
        transport, _ = await loop.create_datagram_endpoint(asyncio.DatagramProtocol,
                                                           remote_addr=self.target)
        period = 1.0 / self.rate
        start = time.monotonic()
        frame = 0
        poll_every = int(self.rate * 3)
        lead_frames = int(lead_in * self.rate)
        tail_frames = int(3 * self.rate)  # the last cue held for 3 s more
        end_frame = lead_frames + self.total * self.rate + tail_frames
        current = 0
        while frame < end_frame:
            due = start + frame * period
            now = time.monotonic()
            if now < due:
                await asyncio.sleep(due - now)
            elif now - due > period:
                self.late_frames += 1
            k = (frame - lead_frames) // self.rate if frame >= lead_frames else -1
            cue = 0 if k < 0 else (k % self.lines) + 1 if k < self.total else current
            if cue != current and k < self.total:
                current = cue
                self.sent.append((cue, time.monotonic()))
            transport.sendto(art_dmx(frame, cue))
            if frame % poll_every == 0:
                transport.sendto(ART_POLL)
            self.frames += 1
            frame += 1
        transport.close()
        self.done.set()


# ---------------------------------------------------------------------------------------------
# The program and its memory.

def read_status(pid):
    values = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("VmRSS", "VmHWM", "VmSize", "Threads"):
                    values[key] = int(rest.split()[0])
        values["FDs"] = len(os.listdir(f"/proc/{pid}/fd"))
    except (FileNotFoundError, ProcessLookupError):
        return None
    return values


def find_program(app, root_pid):
    """The program's process among the descendants of the xvfb-run process we started."""
    app = os.path.realpath(app)
    children = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(d))
        except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
            pass
    todo = [root_pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            try:
                if os.path.realpath(f"/proc/{c}/exe") == app:
                    return c
            except OSError:
                pass
            todo.append(c)
    return None


def find_file(root, name):
    for dirpath, _, files in os.walk(root):
        if name in files:
            return os.path.join(dirpath, name)
    return None


def log_acted(log_path):
    """Line numbers the program's own log says it sent (SendToComPort entries), in order."""
    acted = []
    if not log_path or not os.path.exists(log_path):
        return acted
    with open(log_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) >= 3 and parts[1] == "SendToComPort":
                m = LINE_RE_TEXT.search(parts[2])
                if m:
                    acted.append(int(m.group(2)))
    return acted


# ---------------------------------------------------------------------------------------------
# Comparison of what each output received with what the desk sent.

def align(sent, got, window=200):
    """Walks the received numbers along the sent ones. Returns (lost, duplicated, out_of_order,
    delays) where delays are the arrival times minus the cue's send time for each matched line.

    A line that is not the next one expected is looked for at most `window` cues ahead (the
    lines in between count as lost); one that is not found there counts as out of order. The
    numbers go round the script, so the window must stay below half its length, or a line that
    came late would be taken for the same line of the next round."""
    j = 0
    lost = dup = ooo = 0
    delays = []
    for n, t in got:
        if j < len(sent) and n == sent[j][0]:
            delays.append(t - sent[j][1])
            j += 1
            continue
        if j > 0 and n == sent[j - 1][0]:
            dup += 1
            continue
        ahead = next((i for i in range(j, min(len(sent), j + window)) if sent[i][0] == n), None)
        if ahead is None:
            ooo += 1
            continue
        lost += ahead - j
        delays.append(t - sent[ahead][1])
        j = ahead + 1
    lost += len(sent) - j
    return lost, dup, ooo, delays


def align_window(lines):
    return max(1, min(200, (lines - 1) // 2))


def pct(values, q):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(q * len(s)))]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--minutes", type=float, default=60.0, help="cue time in minutes (default 60)")
    ap.add_argument("--warmup-minutes", type=float, default=None,
                    help="memory warm-up before the reference sample (default: one pass through the"
                         " script, at least 5 minutes; a fifth of a run too short for that)")
    ap.add_argument("--app", help="the program's executable")
    ap.add_argument("--workdir", help="scratch folder (home, settings, script, log)")
    ap.add_argument("--lines", type=int, default=300, help="script lines; cues go round them")
    ap.add_argument("--rate", type=int, default=44, help="Art-Net frames a second (default 44)")
    ap.add_argument("--sample-seconds", type=float, default=10.0)
    ap.add_argument("--limit-percent", type=float, default=5.0, help="allowed memory growth")
    ap.add_argument("--port-base", type=int, default=21000)
    ap.add_argument("--json", help="write the figures here as well")
    ap.add_argument("--self-test", action="store_true", help="check the line comparison and stop")
    a = ap.parse_args()
    if a.self_test:
        return self_test()
    if not a.app or not a.workdir:
        ap.error("--app and --workdir are needed")
    if os.environ.get("LUMIVANTA_PRIVATE_NETNS") != "1":
        sys.exit("soak.py: run me inside a private network namespace (scripts/soak.sh does)")
    if a.lines < 3 or a.lines > 65535:
        sys.exit("soak.py: --lines must be 3..65535")
    return asyncio.run(run(a))


async def run(a):
    work = os.path.abspath(a.workdir)
    for d in ("home", "tmp", "config", "data", "cache", "runtime"):
        os.makedirs(os.path.join(work, d), exist_ok=True)
    os.chmod(os.path.join(work, "runtime"), 0o700)
    cues = int(round(a.minutes * 60))
    warmup = a.warmup_minutes if a.warmup_minutes is not None else default_warmup(a.minutes, a.lines)
    outs = plan_outputs(a.port_base)
    assert len(outs) == 64
    script = os.path.join(work, "soak.lvc")
    otp = os.path.join(work, "soak.otp")
    settings = os.path.join(work, "settings.ini")
    write_script(script, a.lines)
    write_outputs(otp, outs)
    write_settings(settings)

    # Peers first: the program asks the signs and the UDP displays while it builds the table.
    servers = []
    transports = []
    loop = asyncio.get_running_loop()
    for o in outs:
        if o.kind in ("TCP Lumivanta", "TCP Lumivanta RGB"):
            board = 4 if o.kind.endswith("RGB") else 1
            servers.append(await asyncio.start_server(
                lambda r, w, o=o, b=board: sign_peer(o, b, r, w), "127.0.0.1", o.port))
        elif o.kind == "TCP Port":
            servers.append(await asyncio.start_server(
                lambda r, w, o=o: line_stream_peer(o, r, w, b"\r", "cp1252"), "127.0.0.1", o.port))
        elif o.kind == "TextIP Port":
            enc = "utf-8" if o.port == 4000 else "cp1252"
            servers.append(await asyncio.start_server(
                lambda r, w, o=o, e=enc: line_stream_peer(o, r, w, b"\r\n", e), "127.0.0.1", o.port))
        elif o.kind in ("UDP Port", "TABLET Port"):
            t, _ = await loop.create_datagram_endpoint(
                lambda o=o: UdpPeer(o, o.kind == "TABLET Port"), local_addr=("0.0.0.0", o.port),
                allow_broadcast=True)
            transports.append(t)
        elif o.kind == "ZOOM Port":
            servers.append(await asyncio.start_server(
                lambda r, w, o=o: zoom_peer(o, r, w), "127.0.0.1", o.port))
        elif o.kind == "OBS Port":
            servers.append(await websockets.serve(obs_handler(o), "127.0.0.1", o.port,
                                                  max_size=1 << 20))
    language_list = CountingUdp()
    t, _ = await loop.create_datagram_endpoint(lambda: language_list, local_addr=("0.0.0.0", 10010),
                                               allow_broadcast=True)
    transports.append(t)

    env = dict(os.environ)
    env.update({
        "HOME": os.path.join(work, "home"),
        "TMPDIR": os.path.join(work, "tmp"),
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "XDG_CACHE_HOME": os.path.join(work, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
    })
    env.pop("QT_QPA_PLATFORM", None)
    app_out = open(os.path.join(work, "program-output.txt"), "wb")
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", a.app, "--settings", settings,
           "--outputs", otp, script]
    print("soak: starting", " ".join(cmd), flush=True)
    started = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=app_out, stderr=subprocess.STDOUT,
                            cwd=work, start_new_session=True)

    def stop_program():
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()

    result = 2
    try:
        pid = None
        while pid is None and time.monotonic() - started < 60 and proc.poll() is None:
            await asyncio.sleep(0.2)
            pid = find_program(a.app, proc.pid)
        if pid is None:
            print("soak: the program did not start; see", app_out.name, flush=True)
            return 2
        # Ready: the table is built (every sign answered its enquiry, every UDP display got its
        # query) and the program is in show mode.
        log_path = None
        signs = [o for o in outs if o.by_count]
        udps = [o for o in outs if o.kind == "UDP Port"]
        while time.monotonic() - started < 120:
            await asyncio.sleep(0.5)
            if proc.poll() is not None:
                print("soak: the program ended during start-up", flush=True)
                return 2
            log_path = log_path or find_file(os.path.join(work, "data"), "LumivantaCapLog.txt")
            in_show = False
            if log_path:
                with open(log_path, encoding="utf-8", errors="replace") as f:
                    in_show = "\tEnterShowMode" in f.read()
            if in_show and all(o.other > 0 for o in signs) and all(o.other > 0 for o in udps):
                break
        else:
            print("soak: the program did not get ready within 120 s", flush=True)
            return 2
        await asyncio.sleep(2)
        print(f"soak: program pid {pid} ready after {time.monotonic() - started:.1f} s; "
              f"{cues} cues at 1/s, Art-Net {a.rate} Hz, warm-up {warmup:.1f} min", flush=True)

        desk = Desk(a.rate, cues, a.lines, ("127.0.0.1", 6454))
        samples = []
        desk_task = asyncio.create_task(desk.run(lead_in=2.0))
        t0 = time.monotonic()
        next_sample = t0
        died = False
        while not desk.done.is_set():
            s = read_status(pid)
            if s is None or proc.poll() is not None:
                died = True
                break
            now = time.monotonic()
            if now >= next_sample:
                s["t"] = now - t0
                s["cues"] = len(desk.sent)
                samples.append(s)
                print(f"soak: t={s['t']:7.0f} s cues={s['cues']:6d} RSS={s['VmRSS']} kB "
                      f"HWM={s['VmHWM']} kB threads={s['Threads']} fds={s['FDs']}", flush=True)
                next_sample += a.sample_seconds
            await asyncio.sleep(min(1.0, max(0.05, next_sample - time.monotonic())))
        if not died:
            await desk_task
            await asyncio.sleep(5)  # lines in flight
            s = read_status(pid)
            if s is None:
                died = True
            else:
                s["t"] = time.monotonic() - t0
                s["cues"] = len(desk.sent)
                samples.append(s)
        else:
            desk_task.cancel()
        stop_program()
        report = analyse(a, outs, desk, samples, warmup, log_path, died, language_list.count)
        result = 0 if report["pass"] else 1
    finally:
        stop_program()
        for s in servers:
            s.close()
        for t in transports:
            t.close()
    return result


def analyse(a, outs, desk, samples, warmup, log_path, died, language_lists):
    sent = desk.sent
    acted = log_acted(log_path)
    window = align_window(a.lines)
    acted_lost, acted_dup, acted_ooo, _ = align(sent, [(n, 0.0) for n in acted], window)
    acted_set = set()
    per = []
    problems = []
    all_delays = {}
    for o in outs:
        if o.by_count:
            lost = max(0, len(sent) - o.pictures)
            extra = max(0, o.pictures - len(sent))
            row = dict(output=o.name, received=o.pictures, lost=lost, duplicated=o.repeated_pictures + extra,
                       out_of_order=0)
            # Pictures are matched to cues by their count: their delays mean something only
            # when none was lost or added.
            delays = [t - s[1] for (_, t), s in zip(o.lines, sent)] if o.pictures == len(sent) else []
        else:
            lost, dup, ooo, delays = align(sent, o.lines, window)
            row = dict(output=o.name, received=len(o.lines), lost=lost, duplicated=dup, out_of_order=ooo)
            for n, _ in o.lines:
                acted_set.add(n)
        row.update(wrong_language=o.wrong_language, sequence_errors=o.sequence_errors,
                   connections=o.connections, max_delay_ms=round(1000 * max(delays), 1) if delays else None)
        all_delays.setdefault(o.kind, []).extend(delays)
        per.append(row)
        if row["lost"] or row["duplicated"] or row["out_of_order"] or o.wrong_language or o.sequence_errors:
            problems.append(row)

    post = [s for s in samples if s["t"] >= warmup * 60]
    mem = {}
    flat = False
    if post:
        rss = [s["VmRSS"] for s in post]
        ref = rss[0]
        mem = dict(reference_kb=ref, reference_t=round(post[0]["t"]), min_kb=min(rss), max_kb=max(rss),
                   end_kb=rss[-1], drift_percent=round(100.0 * (rss[-1] - ref) / ref, 2),
                   max_growth_percent=round(100.0 * (max(rss) - ref) / ref, 2),
                   hwm_end_kb=post[-1]["VmHWM"],
                   threads=sorted({s["Threads"] for s in post}), fds=[min(s["FDs"] for s in post),
                                                                      max(s["FDs"] for s in post)],
                   samples_after_warmup=len(post))
        flat = mem["max_growth_percent"] <= a.limit_percent
    first = samples[0] if samples else None
    acted_unique = len(acted)
    report = dict(
        minutes=a.minutes, cues_sent=len(sent), artnet_frames=desk.frames, late_frames=desk.late_frames,
        cues_acted_log=acted_unique, cues_not_acted=acted_lost, cues_acted_twice=acted_dup,
        cues_acted_out_of_order=acted_ooo, cues_seen_by_receivers=len(acted_set),
        outputs=len(outs), outputs_with_problems=len(problems), program_died=died,
        first_sample=first, memory=mem, memory_flat=flat, tablet_repeats=sum(o.repeats for o in outs),
        language_lists=language_lists,
        delay_ms_by_kind={k: dict(p50=round(1000 * pct(v, 0.5), 1), p99=round(1000 * pct(v, 0.99), 1),
                                  max=round(1000 * max(v), 1) if v else None)
                          for k, v in all_delays.items()},
        log_bytes=os.path.getsize(log_path) if log_path and os.path.exists(log_path) else None,
        per_output=per, samples=samples)
    lost_total = sum(r["lost"] for r in per)
    report["lost_lines_total"] = lost_total
    report["pass"] = (not died and not problems and flat and len(sent) == cues_expected(a)
                      and acted_lost == 0 and acted_dup == 0 and acted_ooo == 0)

    print("\n================ soak report ================")
    print(f"cue time             {a.minutes:g} min, Art-Net {a.rate} Hz: {desk.frames} frames, "
          f"{desk.late_frames} sent more than a frame late")
    print(f"cues sent            {len(sent)}")
    print(f"cues acted on        {acted_unique} (SendToComPort entries in the program's log); "
          f"not acted {acted_lost}, twice {acted_dup}, out of order {acted_ooo}")
    print(f"outputs              {len(outs)}; with lost/duplicated/out-of-order/wrong lines: {len(problems)}")
    print(f"lost lines (all)     {lost_total}")
    for r in problems:
        print(f"  PROBLEM {r['output']}: received {r['received']} lost {r['lost']} dup {r['duplicated']} "
              f"out-of-order {r['out_of_order']} wrong-language {r['wrong_language']} "
              f"seq-errors {r['sequence_errors']}")
    kinds = {}
    for o, r in zip(outs, per):
        k = kinds.setdefault(o.kind, [0, 0, 0, 0, 0])
        k[0] += 1
        k[1] += r["received"]
        k[2] += r["lost"]
        k[3] += r["duplicated"]
        k[4] += r["out_of_order"]
    for kind, (n, rec, lost, dup, ooo) in kinds.items():
        d = report["delay_ms_by_kind"].get(kind, {})
        print(f"  {kind:18s} x{n:2d}: received {rec:7d} lost {lost} dup {dup} out-of-order {ooo}; "
              f"delay p50 {d.get('p50')} ms p99 {d.get('p99')} ms max {d.get('max')} ms")
    print(f"tablet repeats       {report['tablet_repeats']}, language lists {language_lists}")
    if first:
        print(f"memory at first cue  RSS {first['VmRSS']} kB, threads {first['Threads']}, fds {first['FDs']}")
    if mem:
        print(f"memory after warm-up ({warmup:g} min, {mem['samples_after_warmup']} samples every "
              f"{a.sample_seconds:g} s)")
        print(f"  RSS reference {mem['reference_kb']} kB at t={mem['reference_t']} s, min {mem['min_kb']} kB, "
              f"max {mem['max_kb']} kB, end {mem['end_kb']} kB")
        print(f"  drift (end) {mem['drift_percent']} %, largest growth {mem['max_growth_percent']} % "
              f"(limit {a.limit_percent:g} %); VmHWM at end {mem['hwm_end_kb']} kB")
        print(f"  threads {mem['threads']}, open fds {mem['fds'][0]}..{mem['fds'][1]}")
    else:
        print("memory after warm-up: no samples (run shorter than the warm-up?)")
    if samples:
        # Memory over the run, about a dozen points.
        step = max(1, len(samples) // 12)
        picks = samples[::step]
        if picks[-1] is not samples[-1]:
            picks.append(samples[-1])
        print("RSS over time        " + ", ".join(f"{s['t'] / 60:.1f} min {s['VmRSS']} kB" for s in picks))
    if report["log_bytes"] is not None:
        print(f"program log          {report['log_bytes']} bytes")
    if died:
        print("THE PROGRAM ENDED DURING THE RUN")
    print("RESULT               " + ("PASS" if report["pass"] else "FAIL"))
    with open(os.path.join(os.path.abspath(a.workdir), "memory.csv"), "w") as f:
        f.write("seconds,cues,VmRSS_kB,VmHWM_kB,VmSize_kB,threads,fds\n")
        for s in samples:
            f.write(f"{s['t']:.1f},{s['cues']},{s['VmRSS']},{s['VmHWM']},{s['VmSize']},{s['Threads']},{s['FDs']}\n")
    if a.json:
        with open(a.json, "w") as f:
            json.dump(report, f, indent=1)
        print(f"figures in {a.json}")
    return report


def default_warmup(minutes, lines):
    """Minutes before the reference memory sample.

    Until every line of the script has gone out once, memory grows for sound reasons: each
    output opens its connection on its first send, the per-line caches (grid rows, rendered
    sign pictures, the text services' last lines) fill, and the heap grows to the working set
    of the whole cycle. After one full pass the program repeats what it has done, so from then
    on growth is a leak. A pass takes `lines` seconds at one cue a second; at least 5 minutes.
    """
    one_pass = max(5.0, lines / 60.0)
    return one_pass if minutes >= 5 * one_pass else minutes / 5.0


def self_test():
    sent = [(n % 7 + 1, float(i)) for i, n in enumerate(range(20))]
    window = align_window(7)
    cases = [
        ("all", [(n, t + 0.01) for n, t in sent], (0, 0, 0)),
        ("one lost", [(n, t) for i, (n, t) in enumerate(sent) if i != 5], (1, 0, 0)),
        ("last two lost", sent[:-2], (2, 0, 0)),
        ("one twice", sent[:4] + [sent[3]] + sent[4:], (0, 1, 0)),
        ("two swapped", sent[:4] + [sent[5], sent[4]] + sent[6:], (1, 0, 1)),
        ("stranger", sent[:4] + [(99, 4.5)] + sent[4:], (0, 0, 1)),
        ("none", [], (20, 0, 0)),
    ]
    bad = 0
    for name, got, want in cases:
        lost, dup, ooo, _ = align(sent, got, window)
        if (lost, dup, ooo) != want:
            print(f"self-test {name}: got {(lost, dup, ooo)}, want {want}")
            bad += 1
    print("self-test", "FAILED" if bad else "passed")
    return 1 if bad else 0


def cues_expected(a):
    return int(round(a.minutes * 60))


if __name__ == "__main__":
    sys.exit(main())
