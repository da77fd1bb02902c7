#!/usr/bin/python3
"""The audience viewer's page in a real browser (Debian's headless Chromium through
chromedriver): it shows the line sent, switches language and remembers the choice, changes the
text size, and recovers by itself when the server goes away and comes back.

Usage: viewer_browser_test.py VIEWERPEER [SCREENSHOT.png]
Exits 77 (skipped) only when Chromium, chromedriver or Selenium is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print("SKIP: " + why + " (scripts/install-deps.sh installs chromium, chromium-driver and python3-selenium)")
    sys.exit(SKIP)


if not os.path.exists("/usr/bin/chromium") or not shutil.which("chromedriver"):
    skip("no /usr/bin/chromium or chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    skip("no python3-selenium")


class Peer:
    def __init__(self, exe):
        self.p = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def cmd(self, line, expect):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline().strip()
        assert answer.startswith(expect), "%r answered %r" % (line, answer)
        return answer


def main():
    peer = Peer(sys.argv[1])
    shot = sys.argv[2] if len(sys.argv) > 2 else None
    port = int(peer.cmd("start", "port").split()[1])
    profile = tempfile.mkdtemp(prefix="viewer-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--window-size=420,760", "--user-data-dir=" + profile):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    wait = WebDriverWait(driver, 45)  # generous: the machine may be busy

    def current():
        els = driver.find_elements(By.CSS_SELECTOR, "#lines .current")
        return els[-1].text if els else None

    def wait_current(text):
        try:
            wait.until(lambda d: current() == text)
        except Exception:
            raise AssertionError("the current line is %r, not %r" % (current(), text))

    try:
        driver.get("http://127.0.0.1:%d/" % port)
        peer.cmd("viewers 1", "viewers")
        wait.until(lambda d: d.find_element(By.ID, "status").text == "Live")
        peer.cmd("send Good evening|Bonsoir _mes amis_|Guten Abend", "sent")
        wait_current("Good evening")
        print("shows the line sent")

        # Another language: the page connects again and gets that language's recent lines.
        Select(driver.find_element(By.ID, "language")).select_by_visible_text("Français")
        wait_current("Bonsoir mes amis")
        ems = driver.find_elements(By.CSS_SELECTOR, "#lines .current em")
        assert [e.text for e in ems] == ["mes amis"], [e.text for e in ems]
        peer.cmd("send The second line|La deuxi\u00e8me ^ ligne|Die zweite Zeile", "sent")
        wait_current("La deuxi\u00e8me \u266a ligne")
        previous = [e.text for e in driver.find_elements(By.CSS_SELECTOR, "#lines .previous")]
        assert previous == ["Bonsoir mes amis"], previous
        print("switches language")

        # Text size buttons.
        size = lambda: float(driver.execute_script(
            "return parseFloat(getComputedStyle(document.getElementById('lines')).fontSize)"))
        before = size()
        driver.find_element(By.ID, "larger").click()
        driver.find_element(By.ID, "larger").click()
        assert size() > before, (before, size())
        print("text size %.0f px -> %.0f px" % (before, size()))

        # The choice is remembered on the device.
        driver.refresh()
        wait.until(lambda d: d.find_element(By.ID, "status").text == "Live")
        assert Select(driver.find_element(By.ID, "language")).first_selected_option.text == "Français"
        wait_current("La deuxi\u00e8me \u266a ligne")
        print("remembers the language")

        # The program goes away and comes back on the same port.
        peer.cmd("stop", "stopped")
        wait.until(lambda d: d.find_element(By.ID, "status").text != "Live")
        time.sleep(1.5)
        peer.cmd("start", "port %d" % port)
        wait.until(lambda d: d.find_element(By.ID, "status").text == "Live")
        peer.cmd("send After the restart|Apr\u00e8s le red\u00e9marrage|Nach dem Neustart", "sent")
        wait_current("Apr\u00e8s le red\u00e9marrage")
        print("recovers after the server restarts")

        peer.cmd("clear", "sent")
        wait_current("")
        if shot:
            peer.cmd("send Good evening|Bonsoir, _mesdames et messieurs_|Guten Abend", "sent")
            wait_current("Bonsoir, mesdames et messieurs")
            driver.save_screenshot(shot)
            print("screenshot: " + shot)
    finally:
        driver.quit()
        peer.cmd("quit", "")
        shutil.rmtree(profile, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main()
