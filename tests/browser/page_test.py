#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The station's page in a real browser: headless Chromium against the built program on the
simulated controller. The program runs under offscreen Qt with [Web] Listen on a free loopback
port and two accounts made by its own --add-web-user; the simulator's log shows every frame that
reaches the line.

    page_test.py --zoravek BUILD/zoravek --sim BUILD/rotator-sim --page web/page [unittest args]
"""

import argparse
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None

# Patience, not a measure: how long a condition may take on a busy machine before the test gives up.
PATIENCE = 60

PASSWORDS = {'anna': 'anna-at-the-rotator', 'boris': 'boris-only-looks'}

class Bitmap:
    """The pixels of a 24-bit BMP as the map tool writes it."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            data = f.read()
        offset, = struct.unpack_from('<I', data, 10)
        self.width, height, _, bits = struct.unpack_from('<iiHH', data, 18)
        assert bits == 24, bits
        self.height = abs(height)
        self.bottom_up = height > 0
        self.stride = (self.width * 3 + 3) // 4 * 4
        self.data, self.offset = data, offset

    def pixel(self, x, y):
        row = self.height - 1 - y if self.bottom_up else y
        b, g, r = self.data[self.offset + row * self.stride + x * 3:][:3]
        return (r, g, b)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def wait_for(condition, message, patience=PATIENCE, driver=None, every=0.1):
    """Waits until condition() is true (WebDriverWait's polling) and returns its value; message
    may be a function, asked only when the patience ran out."""
    try:
        return WebDriverWait(driver, patience, poll_frequency=every,
                             ignored_exceptions=(WebDriverException, OSError)).until(
            lambda _: condition())
    except TimeoutException:
        raise AssertionError(message() if callable(message) else message) from None


class Station:
    """The simulator and the program on it, in a folder of their own."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='zoravek-page-')
        self.link = os.path.join(self.folder, 'rotator')
        self.settings = os.path.join(self.folder, 'options.ini')
        self.map = os.path.join(self.folder, 'map.bmp')
        self.port = free_port()
        self.base = 'http://127.0.0.1:%d' % self.port
        self.program = None
        self.sim = None
        try:
            self.begin()
        except BaseException:
            self.close()
            raise

    def begin(self):
        # A map from the station's locator, with its side files: the readout knows distances.
        subprocess.run([ARGS.map_tool, 'KO85ts', self.map], check=True, capture_output=True)
        self.bitmap = Bitmap(self.map)
        self.countries = os.path.join(self.folder, 'cty.dat')
        with open(self.countries, 'w') as f:
            f.write('Japan: 25: 45: AS: 36.40: -138.38: -9.0: JA:\n    JA;\n')
        with open(self.settings, 'w', encoding='utf-8') as f:
            f.write('[ComPort]\nComPort1=%s\n[Image]\nImage1=%s\n' % (self.link, self.map))
            f.write('[Station]\nLocator=KO85ts\nCountryFile=%s\n' % self.countries)
            f.write('[Presets]\n1=Япония, PM95\n')
            f.write('[Web]\nListen=127.0.0.1:%d\n' % self.port)
            # Network control off: its port is shared by every program on the machine, and one
            # taken would hold the start in an error box.
            f.write('[Network]\nListen=\n')
        self.sim_log = os.path.join(self.folder, 'sim.log')
        with open(self.sim_log, 'wb') as log:
            # Slow enough that СТОП lands mid-turn, quick enough for a short test.
            self.sim = subprocess.Popen([ARGS.sim, '--verbose', '--speed', '20', '--interval', '100',
                                         self.link], stderr=log)
        wait_for(lambda: os.path.lexists(self.link), 'the simulator made no line')
        for name, password in PASSWORDS.items():
            extra = ['--viewer'] if name == 'boris' else []
            added = subprocess.run([ARGS.zoravek, '--settings', self.settings, '--add-web-user', name]
                                   + extra, input=password + '\n', text=True, capture_output=True,
                                   env=self.environment())
            if added.returncode != 0:
                raise RuntimeError('--add-web-user %s: %s' % (name, added.stderr))
        self.start()

    def environment(self):
        env = dict(os.environ)
        env['QT_QPA_PLATFORM'] = 'offscreen'
        env['HOME'] = self.folder
        env['XDG_RUNTIME_DIR'] = self.folder
        env['XDG_CONFIG_HOME'] = os.path.join(self.folder, 'config')
        return env

    def start(self):
        self.program_log = open(os.path.join(self.folder, 'program.log'), 'ab')
        self.program = subprocess.Popen([ARGS.zoravek, '--settings', self.settings],
                                        stdout=self.program_log, stderr=subprocess.STDOUT,
                                        env=self.environment())
        wait_for(self.listening, 'the program does not listen on %s' % self.base)

    def listening(self):
        if self.program.poll() is not None:
            raise AssertionError('the program ended: %s' % self.log('program.log'))
        try:
            socket.create_connection(('127.0.0.1', self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def stop_program(self):
        if self.program is not None and self.program.poll() is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        self.program = None
        if getattr(self, 'program_log', None):
            self.program_log.close()
            self.program_log = None

    def log(self, name):
        with open(os.path.join(self.folder, name), 'rb') as f:
            return f.read().decode('utf-8', 'replace')

    def frames(self):
        """The frames the simulator received, in order: '090' for a command, '' for a stop. A
        frame's bytes may come in more than one read."""
        line = ''.join(re.findall(r'received: (\S*)', self.log('sim.log')))
        return line.split('\\x0d')[:-1]

    def close(self):
        self.stop_program()
        if self.sim is not None and self.sim.poll() is None:
            self.sim.send_signal(signal.SIGTERM)
            self.sim.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def browser(language='ru', phone=False):
    options = webdriver.ChromeOptions()
    options.add_argument('--headless=new')
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')  # Chromium refuses root without it (CI runs as root)
    options.add_argument('--disable-dev-shm-usage')
    options.add_argument('--lang=' + language)
    options.add_experimental_option('prefs', {'intl.accept_languages': language})
    if phone:
        options.add_experimental_option('mobileEmulation', {
            'deviceMetrics': {'width': 390, 'height': 740, 'pixelRatio': 2, 'touch': True}})
    else:
        options.add_argument('--window-size=1100,900')
    return webdriver.Chrome(options=options)


class Page:
    """One browser on the station's page."""

    def __init__(self, station, **kind):
        self.station = station
        self.driver = browser(**kind)

    def quit(self):
        if self.driver is not None:
            self.driver.quit()
            self.driver = None

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def until(self, condition, message, every=0.1):
        return wait_for(condition, message, driver=self.driver, every=every)

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def submit_login(self, user, password):
        d = self.driver
        d.find_element(By.ID, 'user').clear()
        d.find_element(By.ID, 'user').send_keys(user)
        d.find_element(By.ID, 'password').send_keys(password)
        d.find_element(By.ID, 'enter').click()

    def on_login_form(self):
        return bool(self.driver.find_elements(By.ID, 'enter'))

    def log_in(self, user):
        """Logs in, trying again while a failed login before still slows this address down."""
        def attempt():
            if self.js('return typeof page !== "undefined" && page.state !== null'):
                return True
            if self.on_login_form():
                self.submit_login(user, PASSWORDS[user])
            return False
        self.driver.get(self.station.base + '/')
        # Once a second: each refused attempt is a request the throttle answers.
        self.until(attempt, 'no login as %s' % user, every=1.0)
        self.until(lambda: self.picture_shown(), 'the map is not shown')

    def pixel(self, x, y):
        return tuple(self.js('return Array.from(document.getElementById("canvas")'
                             '.getContext("2d").getImageData(arguments[0], arguments[1], 1, 1).data)',
                             x, y))

    def picture_shown(self):
        """The map's own pixels, and its see-through colour left out. Points all round the antenna:
        a line or the beam covers a few of them at most."""
        bitmap = self.station.bitmap
        key = bitmap.pixel(0, bitmap.height - 1)
        points = ((120, 160), (260, 90), (150, 320), (300, 250), (230, 330), (90, 240), (200, 80))
        same = 0
        for x, y in points:
            want = bitmap.pixel(x, y)
            assert want != key, (x, y)
            same += self.pixel(x, y) == want + (255,)
        return same >= len(points) - 2 and self.pixel(0, bitmap.height - 1)[3] == 0

    def red_at(self, x, y):
        r, g, b, a = self.pixel(x, y)
        return r > 200 and g < 60 and b < 60 and a > 200

    def click_map(self, x, y):
        """A click on the map control's pixel (x, y), the canvas shown at its own size."""
        canvas = self.driver.find_element(By.ID, 'canvas')
        size = canvas.size
        ActionChains(self.driver).move_to_element_with_offset(
            canvas, x + 0.5 - size['width'] / 2, y + 0.5 - size['height'] / 2).click().perform()

    def state(self):
        return self.js('return page.state')

    def api_state(self):
        """/api/state as the browser's session gets it; None when the session is refused."""
        return self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'fetch("/api/state").then(r => r.ok ? r.json() : null).then(done, e => done(null));')

    def aim(self, what, long_path=False):
        entry = self.driver.find_element(By.ID, 'target')
        entry.clear()
        entry.send_keys(what)
        entry.send_keys((Keys.SHIFT + Keys.ENTER) if long_path else Keys.ENTER)


class StationPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.station = Station()

    @classmethod
    def tearDownClass(cls):
        # The program's and the simulator's own words, for when a case failed.
        for name in ('program.log', 'sim.log'):
            sys.stderr.write('--- %s (end)\n%s\n' % (name, cls.station.log(name)[-2000:]))
        cls.station.close()

    def open(self, **kind):
        page = Page(self.station, **kind)
        self.addCleanup(page.quit)
        return page

    def turn_by_click(self, page, x, y, azimuth):
        before = len(self.station.frames())
        page.click_map(x, y)
        page.until(lambda: self.station.frames()[before:] == ['%03d' % azimuth],
                   'no frame %03d on the line: %s' % (azimuth, self.station.frames()[before:]))

    def test_operator_turns_and_the_lines_follow(self):
        page = self.open()
        page.driver.get(self.station.base + '/')
        # A wrong password: the login form again, saying so without telling which of the two was wrong.
        page.submit_login('anna', 'not-her-password')
        page.until(lambda: page.on_login_form() and page.text('problem') != '', 'no refusal shown')
        self.assertNotIn('anna', page.text('problem'))
        self.assertIsNone(page.driver.get_cookie('zoravek_session'))

        page.log_in('anna')
        cookie = page.driver.get_cookie('zoravek_session')
        self.assertTrue(cookie['httpOnly'])
        self.assertEqual(cookie['sameSite'], 'Strict')
        # South first, wherever the other cases left the antenna: the red line runs down from the
        # antenna at the centre.
        self.turn_by_click(page, 200, 350, 180)
        page.until(lambda: page.red_at(200, 300) and not page.red_at(300, 200), 'no red line toward 180')

        # A click east of the antenna: the frame goes out, the window's status line and the red line
        # follow the reports.
        self.turn_by_click(page, 350, 200, 90)
        state = page.api_state()
        self.assertEqual(state['target'], 90)
        self.assertIn('anna', state['who'])
        page.until(lambda: page.text('status') == 'Азимут: 090', 'the status line never read 090')
        self.assertEqual(page.api_state()['status'], 'Азимут: 090')
        page.until(lambda: page.red_at(300, 200) and not page.red_at(200, 300),
                   'the red line did not follow the reports to 090')
        page.until(lambda: not page.state()['moving'], 'still moving at 090')

        # СТОП in the middle of a long turn: the stop frame follows the command and the antenna stops.
        stops = self.station.log('sim.log').count('azimuth stops at')
        self.turn_by_click(page, 50, 200, 270)
        page.driver.find_element(By.ID, 'stop').click()
        page.until(lambda: self.station.frames()[-2:] == ['270', ''], 'no stop frame after 270')
        page.until(lambda: self.station.log('sim.log').count('azimuth stops at') > stops,
                   'the antenna never stopped')
        page.until(lambda: not page.state()['moving'], 'still moving after СТОП')

        # "Цель:" with a locator, the short path and then the long one (Shift+Enter).
        before = len(self.station.frames())
        page.aim('PM95')
        page.until(lambda: len(self.station.frames()) > before, 'no frame for PM95')
        page.until(lambda: 'PM95' in page.text('hint'), 'no hint for PM95')
        short = int(self.station.frames()[before])
        self.assertEqual(page.api_state()['target'], short)
        self.assertTrue(40 < short < 80, short)  # from Moscow to Japan: north-east
        before = len(self.station.frames())
        page.aim('PM95', long_path=True)
        page.until(lambda: len(self.station.frames()) > before, 'no frame for the long path to PM95')
        long_path = int(self.station.frames()[before])
        self.assertLessEqual(abs((long_path - short) % 360 - 180), 1, (short, long_path))

        # A callsign, placed by the country file (read in the background: asked again until known).
        before = len(self.station.frames())

        def aimed_at_japan():
            if len(self.station.frames()) > before:
                return True
            page.aim('JA1ABC')
            return False
        page.until(aimed_at_japan, lambda: 'no frame for JA1ABC: %r' % page.text('hint'), every=1.0)
        page.until(lambda: 'JA1ABC' in page.text('hint'), 'no hint for JA1ABC')
        self.assertTrue(40 < int(self.station.frames()[before]) < 80, self.station.frames()[before:])

        # A preset from the window's [Presets] aims as its target does.
        presets = page.driver.find_elements(By.CSS_SELECTOR, '#presets button')
        self.assertEqual([b.text for b in presets], ['Япония'])
        before = len(self.station.frames())
        presets[0].click()
        page.until(lambda: self.station.frames()[before:] == ['%03d' % short],
                   lambda: 'the preset sent no %03d: %s, %r' % (short, self.station.frames()[before:],
                                                                 page.text('hint')))

        # The readout under the pointer says what the window's says there: azimuth, distance, the
        # place's locator and the long path.
        ActionChains(page.driver).move_to_element_with_offset(
            page.driver.find_element(By.ID, 'canvas'), 150.5, 0.5).perform()
        page.until(lambda: page.driver.find_element(By.ID, 'readout').is_displayed(), 'no readout')
        self.assertRegex(page.text('readout'), r'^90°, [0-9\u00a0 ]+ км, [A-R]{2}[0-9]{2}[a-x]{2}; '
                         r'длинный путь 270°$')

        # A turn the page cannot make is refused in words, and nothing reaches the line.
        before = len(self.station.frames())
        page.aim('ZZ99ZZ99-NONSENSE')
        page.until(lambda: page.text('hint') != '' and 'wrong' in
                   page.driver.find_element(By.ID, 'hint').get_attribute('class'), 'no refusal hint')
        self.assertEqual(self.station.frames()[before:], [])

    def test_viewer_sees_but_cannot_turn(self):
        operator = self.open()
        operator.log_in('anna')
        viewer = self.open()
        viewer.log_in('boris')
        operator.until(lambda: 'boris' in operator.text('connected'), 'the operator does not see boris')
        self.assertIn('anna', viewer.text('connected'))
        self.assertTrue(viewer.text('me').startswith('boris'))
        self.assertFalse(viewer.driver.find_element(By.ID, 'stop').is_enabled())
        self.assertFalse(viewer.driver.find_element(By.ID, 'target').is_enabled())

        before = len(self.station.frames())
        viewer.click_map(200, 50)
        viewer.until(lambda: viewer.text('hint') != '', 'the viewer was not told')
        # The program itself refuses a viewer's command, whatever the page lets through.
        answer = viewer.driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            const socket = new WebSocket("ws://" + location.host + "/api/live");
            socket.onopen = () => socket.send(JSON.stringify({azimuth: 10}));
            socket.onmessage = (e) => { const m = JSON.parse(e.data); if ("error" in m) done(m.error); };
            socket.onclose = () => done(null);''')
        self.assertTrue(answer, 'no refusal for the viewer\'s command')
        self.assertEqual(self.station.frames()[before:], [])
        # The operator still turns while the viewer looks; the viewer sees the target move.
        self.turn_by_click(operator, 200, 50, 0)
        viewer.until(lambda: viewer.state()['target'] == 0, 'the viewer does not see the target')
        # Logging out ends the session: the login form, no state, and the operator sees him go.
        viewer.driver.find_element(By.CSS_SELECTOR, 'form.logout button').click()
        viewer.until(viewer.on_login_form, 'no login form after logging out')
        self.assertIsNone(viewer.api_state())
        operator.until(lambda: 'boris' not in operator.text('connected'), 'boris is still shown')

    def test_cut_off_shows_and_comes_back(self):
        page = self.open()
        page.log_in('anna')
        # The page records every showing of the cut-off notice, however short.
        page.js('''window.cutShown = 0;
            new MutationObserver(() => { if (!document.getElementById("cutoff").hidden) cutShown++; })
              .observe(document.getElementById("cutoff"), {attributes: true});
            live.socket.close();''')
        page.until(lambda: page.js('return cutShown > 0 && live.socket !== null && '
                                   'live.socket.readyState === WebSocket.OPEN') and
                   page.text('cutoff') == '', 'the page did not reconnect by itself')

        # The program goes: the page says it is cut off, and keeps trying.
        self.station.stop_program()
        page.until(lambda: page.driver.find_element(By.ID, 'cutoff').is_displayed(),
                   'no cut-off notice while the program is gone')
        self.assertIn('прервана', page.text('cutoff'))
        # Back again: the sessions went with the old run, so the page asks to log in.
        self.station.start()
        page.until(page.on_login_form, 'no login form after the program came back')
        page.log_in('anna')
        self.turn_by_click(page, 350, 200, 90)

    def test_phone_keeps_stop_in_view(self):
        page = self.open(phone=True)
        page.log_in('anna')
        width = page.js('return window.innerWidth')
        self.assertEqual(width, 390)

        def stop_in_view():
            box = page.js('const r = document.getElementById("stop").getBoundingClientRect();'
                          'return [r.top, r.bottom, r.left, r.right, window.innerHeight];')
            top, bottom, left, right, height = box
            return 0 <= top and bottom <= height and 0 <= left and right <= width

        self.assertTrue(stop_in_view())
        page.js('window.scrollTo(0, document.body.scrollHeight)')
        page.until(lambda: page.js('return window.scrollY') > 0, 'the page does not scroll')
        self.assertTrue(stop_in_view())
        stop = page.driver.find_element(By.ID, 'stop').size
        self.assertGreaterEqual(stop['height'], 44)
        # The map fits the narrow screen, and a tap still aims by the map's own pixels.
        canvas = page.driver.find_element(By.ID, 'canvas')
        self.assertLessEqual(canvas.size['width'], width)
        self.assertGreater(canvas.size['width'], width * 0.8)
        page.js('window.scrollTo(0, 0)')
        before = len(self.station.frames())
        scale = canvas.size['width'] / 400
        ActionChains(page.driver).move_to_element_with_offset(canvas, 0, -150 * scale).click().perform()
        page.until(lambda: self.station.frames()[before:] == ['000'], 'the tap sent no 000')

    def test_english_browser(self):
        page = self.open(language='en-US')
        page.driver.get(self.station.base + '/')
        page.until(lambda: page.driver.find_element(By.ID, 'enter').text == 'Log in', 'login not in English')
        page.log_in('anna')
        self.assertEqual(page.text('stop'), 'STOP')
        page.until(lambda: page.text('controller') != '', 'no controller state')
        texts = page.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'fetch("/api/texts").then(r => r.json()).then(done, e => done(null));')
        # Every Russian text the page's files hold is served, and served in English.
        russian = set()
        for name in os.listdir(ARGS.page):
            with open(os.path.join(ARGS.page, name), encoding='utf-8') as f:
                source = f.read()
            for literal in re.findall(r'''data-text="([^"]*)"|'([^'\n]*)'|"([^"\n]*)"''', source):
                russian.update(t for t in literal if re.search('[А-Яа-яЁё]', t))
        missing = sorted(t for t in russian if t not in texts)
        self.assertEqual(missing, [])
        untranslated = sorted(t for t in russian if re.search('[А-Яа-яЁё]', texts[t]))
        self.assertEqual(untranslated, [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--zoravek', required=True)
    parser.add_argument('--sim', required=True)
    parser.add_argument('--map-tool', required=True)
    parser.add_argument('--page', required=True)
    ARGS, rest = parser.parse_known_args()
    # Ended from outside (ctest's timeout, a stopped run): the program, the simulator, the driver
    # and the browser go with the test rather than living on. They share its process group.
    if os.getpgrp() != os.getpid():
        os.setpgrp()

    def ended(signum, frame):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        os.killpg(0, signal.SIGTERM)
        os._exit(128 + signum)

    signal.signal(signal.SIGTERM, ended)
    signal.signal(signal.SIGHUP, ended)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
