#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The station's page against the window, black-box, in one run: the program on an X display of
its own (Xvfb) with [Web] on loopback, its line a pseudo-terminal whose far end this script plays,
and headless Chromium logged in to the page.

  1. A click on the page's map and a click on the window's map, turn about: the time from the
     button's release to the frame's CR on the line. Medians and their ratio.
  2. A report's CR written on the line to the first animation frame of the page that shows its
     red line (the page's own state read in requestAnimationFrame).
  3. Window clicks with no other client and with 50 WebSocket clients connected and receiving the
     reports (ten a second), turn about in rounds: medians and their ratio; the program's resident
     memory per connected client.

It asserts nothing about time: it prints figures.

    web_page.py --zoravek build-rel/zoravek [--map-tool build-rel/zoravek-map] [--clicks N]
                [--reports N] [--rounds N]

Needs Xvfb, libXtst, Debian's chromium, chromium-driver and python3-selenium (run it with
/usr/bin/python3).
"""

import argparse
import base64
import ctypes
import json
import os
import random
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PASSWORD = 'bench-at-the-rotator'
PATIENCE = 60  # seconds a step may take on a busy machine before the run gives up


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def until(condition, what, patience=PATIENCE, every=0.005):
    end = time.monotonic() + patience
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            sys.exit('web_page: %s' % what)
        time.sleep(every)


def median(values):
    return statistics.median(values) if values else float('nan')


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(0.95 * len(ordered)))] if ordered else float('nan')


class Controller:
    """The controller's end of the line: every frame's CR timestamped as it arrives; ten reports a
    second while `reporting`, of the last commanded azimuth and a degree past it by turns, as an
    antenna there at once that sways in the wind would send them (each a change the page is sent)."""

    def __init__(self):
        self.master, slave = os.openpty()
        tty.setraw(self.master)
        self.slave_path = os.ttyname(slave)
        self.slave = slave  # kept open: the far end stays up while the program reopens the port
        self.lock = threading.Lock()
        self.frames = []  # (text, time.time() of its CR)
        self.azimuth = 0
        self.reporting = True
        self.stopping = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        pending = b''
        next_report = time.monotonic()
        sway = 0
        while not self.stopping:
            wait = max(0.0, next_report - time.monotonic())
            ready, _, _ = select.select([self.master], [], [], wait)
            if ready:
                try:
                    chunk = os.read(self.master, 256)
                except OSError:
                    chunk = b''
                now = time.time()
                pending += chunk
                while b'\r' in pending:
                    frame, pending = pending.split(b'\r', 1)
                    text = frame.decode('ascii', 'replace')
                    with self.lock:
                        self.frames.append((text, now))
                        if text.isdigit():
                            self.azimuth = int(text) % 360
            if time.monotonic() >= next_report:
                next_report += 0.1
                with self.lock:
                    report = self.reporting
                    azimuth = self.azimuth
                if report:
                    sway = 1 - sway
                    self.write('%03d\r' % ((azimuth + sway) % 360))

    def write(self, text):
        try:
            os.write(self.master, text.encode('ascii'))
        except OSError:
            pass

    def count(self):
        with self.lock:
            return len(self.frames)

    def frame_after(self, index):
        with self.lock:
            return self.frames[index] if len(self.frames) > index else None

    def close(self):
        self.stopping = True
        self.thread.join()
        os.close(self.master)
        os.close(self.slave)


class Display:
    """An Xvfb of this run's own (it picks its free number) and XTest clicks on it."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24',
                                        '-nolisten', 'tcp'], pass_fds=(write,),
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        number = b''
        while not number.endswith(b'\n'):
            chunk = os.read(read, 16)
            if not chunk:
                sys.exit('web_page: Xvfb did not start')
            number += chunk
        os.close(read)
        self.name = ':' + number.decode().strip()
        x11 = ctypes.CDLL('libX11.so.6')
        self.xtst = ctypes.CDLL('libXtst.so.6')
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.x11 = x11
        self.display = x11.XOpenDisplay(self.name.encode())
        if not self.display:
            sys.exit('web_page: cannot open %s' % self.name)

    def click(self, x, y):
        """Presses and releases the left button at (x, y); returns time.time() of the release."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XSync(self.display, 0)
        released = time.time()
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XSync(self.display, 0)
        return released

    def close(self):
        self.x11.XCloseDisplay(self.display)
        self.server.send_signal(signal.SIGTERM)
        self.server.wait()


class Station:
    def __init__(self, args, display, controller):
        self.folder = tempfile.mkdtemp(prefix='zoravek-web-page-')
        self.port = free_port()
        self.base = 'http://127.0.0.1:%d' % self.port
        settings = os.path.join(self.folder, 'options.ini')
        with open(settings, 'w', encoding='utf-8') as f:
            f.write('[ComPort]\nComPort1=%s\n' % controller.slave_path)
            if args.map_tool:
                picture = os.path.join(self.folder, 'map.bmp')
                subprocess.run([args.map_tool, 'KO85ts', picture], check=True, capture_output=True)
                f.write('[Image]\nImage1=%s\n[Station]\nLocator=KO85ts\n' % picture)
            f.write('[Web]\nListen=127.0.0.1:%d\n[Network]\nListen=\n' % self.port)
        self.env = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=self.folder,
                        XDG_CONFIG_HOME=os.path.join(self.folder, 'config'), DISPLAY=display.name,
                        QT_QPA_PLATFORM='xcb')
        subprocess.run([args.zoravek, '--settings', settings, '--add-web-user', 'anna'],
                       input=PASSWORD + '\n', text=True, check=True, capture_output=True, env=self.env)
        self.log = open(os.path.join(self.folder, 'program.log'), 'wb')
        self.program = subprocess.Popen([args.zoravek, '--settings', settings], stdout=self.log,
                                        stderr=subprocess.STDOUT, env=self.env)
        until(self.listening, 'the program does not listen on %s' % self.base, every=0.1)
        window = subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--pid',
                                 str(self.program.pid)], env=self.env, capture_output=True,
                                text=True, check=True, timeout=PATIENCE).stdout.split()[0]
        geometry = subprocess.run(['xdotool', 'getwindowgeometry', '--shell', window], env=self.env,
                                  capture_output=True, text=True, check=True).stdout
        values = dict(line.split('=', 1) for line in geometry.split())
        # The map control fills the window's top-left 400 by 400.
        self.map_x, self.map_y = int(values['X']), int(values['Y'])

    def listening(self):
        if self.program.poll() is not None:
            sys.exit('web_page: the program ended')
        try:
            socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def rss_kib(self):
        with open('/proc/%d/status' % self.program.pid) as f:
            for line in f:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
        return 0

    def close(self):
        if self.program.poll() is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Page:
    def __init__(self, station):
        options = webdriver.ChromeOptions()
        options.add_argument('--headless=new')
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        options.add_argument('--disable-dev-shm-usage')
        options.add_argument('--window-size=1100,900')
        self.driver = webdriver.Chrome(options=options)
        self.station = station
        d = self.driver
        d.get(station.base + '/')
        WebDriverWait(d, PATIENCE).until(lambda _: d.find_elements(By.ID, 'enter'))
        d.find_element(By.ID, 'user').send_keys('anna')
        d.find_element(By.ID, 'password').send_keys(PASSWORD)
        d.find_element(By.ID, 'enter').click()
        WebDriverWait(d, PATIENCE).until(lambda _: self.js(
            'return typeof page !== "undefined" && page.state !== null && page.state.role === "operator"'
            ' && live.socket !== null && live.socket.readyState === WebSocket.OPEN'))
        # The release as the browser stamped it, and when the page's click handler runs.
        self.js('window.benchReleased = null; window.benchHandled = null;'
                'canvas.addEventListener("mouseup", (e) => {'
                '  window.benchReleased = performance.timeOrigin + e.timeStamp; }, true);'
                'canvas.addEventListener("click", () => {'
                '  window.benchHandled = performance.timeOrigin + performance.now(); }, true);')
        self.offset = self.clock_offset()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def clock_offset(self):
        """The page's clock (performance.timeOrigin + now, ms) less this script's time.time(), in
        seconds, from the round trip that was quickest."""
        best = None
        for _ in range(30):
            before = time.time()
            theirs = self.js('return performance.timeOrigin + performance.now()') / 1000.0
            after = time.time()
            if best is None or after - before < best[0]:
                best = (after - before, theirs - (before + after) / 2)
        return best[1]

    def to_local(self, page_ms):
        return page_ms / 1000.0 - self.offset

    def click(self, x, y):
        """A click through the browser's own input (DevTools' mouse events) on the map's pixel
        (x, y); returns the release's time as the browser stamped it and the time the page's click
        handler ran, on this script's clock."""
        box = self.js('const b = canvas.getBoundingClientRect(); return [b.left, b.top];')
        at = {'x': box[0] + x + 0.5, 'y': box[1] + y + 0.5, 'button': 'left', 'clickCount': 1}
        self.js('window.benchReleased = null;')
        self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', dict(at, type='mousePressed'))
        self.driver.execute_cdp_cmd('Input.dispatchMouseEvent', dict(at, type='mouseReleased'))
        times = until(lambda: self.js('return window.benchHandled && [benchReleased, benchHandled]'),
                      'the page saw no click')
        return self.to_local(times[0]), self.to_local(times[1])

    def watch_azimuth(self, azimuth):
        """From now on, the end of the page's handling of the message that brings `azimuth`
        (it has drawn the canvas then) and the first animation frame that shows it are noted."""
        self.js('''
            window.benchDrawn = null;
            window.benchCanvas = null;
            const want = arguments[0];
            const socket = live.socket;
            // Added after the page's own listener: it runs once the page has drawn.
            const heard = () => {
              if (!page.state || page.state.azimuth !== want) return;
              window.benchCanvas = performance.timeOrigin + performance.now();
              socket.removeEventListener('message', heard);
            };
            socket.addEventListener('message', heard);
            const look = () => {
              if (page.state && page.state.azimuth === want)
                window.benchDrawn = performance.timeOrigin + performance.now();
              else requestAnimationFrame(look);
            };
            requestAnimationFrame(look);''', azimuth)

    def drawn_at(self):
        """The drawing's end and the animation frame, on this script's clock."""
        times = until(lambda: self.js(
            'return benchDrawn && benchCanvas && [benchCanvas, benchDrawn]'),
            'the red line never moved', every=0.02)
        return self.to_local(times[0]), self.to_local(times[1])

    def open_clients(self, count):
        """`count` more WebSockets of the same session in a second tab, each reading what comes."""
        self.driver.switch_to.new_window('tab')
        self.driver.get(self.station.base + '/style.css')
        self.js('''
            window.clients = [];
            window.received = [];
            for (let i = 0; i < arguments[0]; ++i) {
              const socket = new WebSocket("ws://" + location.host + "/api/live");
              const n = i;
              window.received.push(0);
              socket.onmessage = (e) => { JSON.parse(e.data); window.received[n] += 1; };
              window.clients.push(socket);
            }''', count)
        until(lambda: self.js('return clients.every((s) => s.readyState === WebSocket.OPEN)'),
              'not every client connected', every=0.05)
        # Every client has had its first state and then reports'.
        until(lambda: self.js('return received.every((n) => n >= 3)'), 'a client gets no updates',
              every=0.05)

    def close_clients(self):
        self.js('for (const s of clients) s.close();')
        self.driver.close()
        self.driver.switch_to.window(self.driver.window_handles[0])

    def quit(self):
        self.driver.quit()


class RawClient:
    """A WebSocket of the page's session from this script: the least a client can do, to tell
    the program's part of a page click from the browser's."""

    def __init__(self, station, cookie):
        self.socket = socket.create_connection(('127.0.0.1', station.port))
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        host = '127.0.0.1:%d' % station.port
        self.socket.sendall(('GET /api/live HTTP/1.1\r\nHost: %s\r\nOrigin: http://%s\r\n'
                             'Upgrade: websocket\r\nConnection: Upgrade\r\n'
                             'Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n'
                             'Cookie: zoravek_session=%s\r\n\r\n'
                             % (host, host, base64.b64encode(os.urandom(16)).decode(), cookie))
                            .encode())
        answer = b''
        while b'\r\n\r\n' not in answer:
            chunk = self.socket.recv(4096)
            if not chunk:
                sys.exit('web_page: the raw client was refused')
            answer += chunk
        if b' 101 ' not in answer.split(b'\r\n', 1)[0]:
            sys.exit('web_page: the raw client was refused: %r' % answer[:200])
        self.socket.setblocking(False)
        self.thread = threading.Thread(target=self.drain, daemon=True)
        self.thread.start()

    def drain(self):
        # What the program sends is read and dropped.
        while True:
            try:
                select.select([self.socket], [], [])
                if not self.socket.recv(65536):
                    return
            except (OSError, ValueError):
                return

    def click(self, x, y):
        payload = json.dumps({'click': {'x': x, 'y': y}}).encode()
        mask = os.urandom(4)
        frame = bytes([0x81, 0x80 | len(payload)]) + mask + bytes(
            b ^ mask[i % 4] for i, b in enumerate(payload))
        sent = time.time()
        self.socket.sendall(frame)
        return sent

    def close(self):
        self.socket.close()


def raw_click(client, controller, i):
    x, y, azimuth = POINTS[i % 2]
    index = controller.count()
    sent = client.click(x, y)
    return (wait_frame(controller, index, azimuth) - sent) * 1000.0


def wait_frame(controller, index, azimuth):
    frame = until(lambda: controller.frame_after(index), 'no frame %03d on the line' % azimuth)
    if frame[0] != '%03d' % azimuth:
        sys.exit('web_page: frame %r on the line, %03d wanted' % (frame[0], azimuth))
    return frame[1]


# Map pixels east and west of the antenna, and their azimuths.
POINTS = ((350, 200, 90), (50, 200, 270))


def window_click(station, display, controller, i):
    x, y, azimuth = POINTS[i % 2]
    index = controller.count()
    released = display.click(station.map_x + x, station.map_y + y)
    return (wait_frame(controller, index, azimuth) - released) * 1000.0


def page_click(page, controller, i):
    """Release -> frame, and of it release -> the page's click handler, in ms."""
    x, y, azimuth = POINTS[i % 2]
    index = controller.count()
    released, handled = page.click(x, y)
    return (wait_frame(controller, index, azimuth) - released) * 1000.0, (handled - released) * 1000.0


def settle():
    # Past the reports' echo of the last command and the gap between two live messages.
    time.sleep(random.uniform(0.15, 0.25))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--zoravek', required=True)
    parser.add_argument('--map-tool')
    parser.add_argument('--clicks', type=int, default=60)
    parser.add_argument('--reports', type=int, default=60)
    parser.add_argument('--rounds', type=int, default=3)
    args = parser.parse_args()

    controller = Controller()
    display = Display()
    station = page = None
    try:
        station = Station(args, display, controller)
        page = Page(station)
        print('load average at the start: %s' % ' '.join(open('/proc/loadavg').read().split()[:3]))

        # 1. The page's click against the window's, turn about.
        raw = RawClient(station, page.driver.get_cookie('zoravek_session')['value'])
        window, browser, to_handler, bare = [], [], [], []
        for i in range(args.clicks):
            window.append(window_click(station, display, controller, i))
            settle()
            whole, handler = page_click(page, controller, i + 1)
            browser.append(whole)
            to_handler.append(handler)
            settle()
            bare.append(raw_click(raw, controller, i))
            settle()
        raw.close()
        print('click released -> frame on the line, median of %d (p95):' % args.clicks)
        print('  window (X display):  %.2f ms (%.2f ms)' % (median(window), p95(window)))
        print('  page (Chromium):     %.2f ms (%.2f ms)' % (median(browser), p95(browser)))
        print('  page / window:       %.2f' % (median(browser) / median(window)))
        print('  of the page\'s: release -> its click handler in the page: %.2f ms'
              % median(to_handler))
        print('  the page\'s command from a bare WebSocket client (the program\'s part): %.2f ms '
              '(%.2f ms)' % (median(bare), p95(bare)))

        # 2. A report on the line to the page's red line.
        with controller.lock:
            controller.reporting = False
        time.sleep(0.3)
        handled, drawn = [], []
        for i in range(args.reports):
            azimuth = (90, 270)[i % 2] + i % 7
            page.watch_azimuth(azimuth)
            written = time.time()
            controller.write('%03d\r' % azimuth)
            canvas, frame = page.drawn_at()
            handled.append((canvas - written) * 1000.0)
            drawn.append((frame - written) * 1000.0)
            settle()
        with controller.lock:
            controller.reporting = True
        print('report CR on the line -> the page\'s red line, median of %d (p95):' % args.reports)
        print('  drawn into the page\'s canvas:       %.2f ms (%.2f ms)' % (median(handled), p95(handled)))
        print('  the first animation frame with it: %.2f ms (%.2f ms)' % (median(drawn), p95(drawn)))

        # 3. Window clicks with none and with 50 clients connected, in rounds.
        alone, crowded, per_client = [], [], []
        per_round = max(1, args.clicks // args.rounds)
        for r in range(args.rounds):
            for i in range(per_round):
                alone.append(window_click(station, display, controller, i))
                settle()
            before = station.rss_kib()
            page.open_clients(50)
            time.sleep(0.5)  # a few reports to every client
            per_client.append((station.rss_kib() - before) / 50.0)
            for i in range(per_round):
                crowded.append(window_click(station, display, controller, i))
                settle()
            page.close_clients()
            time.sleep(0.5)  # the closed connections let go of
        print('window click -> frame, with reports ten a second, median of %d (p95):' % len(alone))
        print('  the page alone:          %.2f ms (%.2f ms)' % (median(alone), p95(alone)))
        print('  50 more clients updated: %.2f ms (%.2f ms)' % (median(crowded), p95(crowded)))
        print('  with 50 / alone:         %.2f' % (median(crowded) / median(alone)))
        # Later rounds reuse the heap the first round's clients left: the first is the cost.
        print('program\'s resident memory per connected client: %s KiB (round by round)'
              % ', '.join('%.1f' % k for k in per_client))
        print('load average at the end: %s' % ' '.join(open('/proc/loadavg').read().split()[:3]))
    finally:
        if page is not None:
            page.quit()
        if station is not None:
            station.close()
        display.close()
        controller.close()


if __name__ == '__main__':
    main()
