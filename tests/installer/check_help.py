#!/usr/bin/env python3
"""The installed help documents as a browser shows them: each is opened in headless Chromium
(driven over its DevTools pipe), and the page as loaded is checked:

- every picture has loaded (a real width) and is embedded in the page (a data: address);
- every link and every other reference leads to an anchor of the page or to a file of the
  program folder;
- both checklists, "the picture does not turn" and "the picture turns when I don't want it",
  are there with each of their steps, and the first quotes each start-up message of the program
  and the menu's Resume text of the document's language, as the owner sees them.

    check_help.py PROGRAM_FOLDER STARTUP_H

PROGRAM_FOLDER is an installed (or built) program folder: Readme.html beside DocLauncher.exe,
and <language>/Readme.html beside that language's setting.ini. STARTUP_H holds the start-up
messages. Exit code 0 when every check holds, 1 when one fails (each is printed), 2 when the
browser could not be driven.
"""

import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import unquote, urlsplit

# The checklists of each language: the heading of each list and of each of its steps, as the
# page's anchors. A step that goes missing, or a list renamed without this table, fails.
CHECKLISTS = {
    "en": {
        "the-picture-does-not-turn": [
            "is-orientix-running",
            "is-it-paused",
            "did-you-turn-the-picture-by-hand",
            "is-a-second-monitor-or-a-projector-attached",
            "is-the-tablet-in-notebook-mode-or-in-its-dock",
            "do-you-hold-it-clearly-on-its-side",
            "is-that-direction-forbidden",
            "did-another-user-sign-in",
            "a-message-appeared-when-orientix-started",
        ],
        "the-picture-turns-when-i-dont-want-it": [
            "pause-it-while-you-hold-the-tablet-oddly",
            "turn-it-yourself-and-let-auto-pause-hold-it",
            "keep-it-flatter-or-clearly-upright",
            "does-it-turn-to-the-wrong-side-or-at-odd-angles",
            "ask-for-a-direction-to-be-forbidden-or-for-a-steadier-rotation",
        ],
    },
    "de": {
        "das-bild-dreht-sich-nicht": [
            "läuft-orientix",
            "ist-die-drehung-angehalten",
            "haben-sie-das-bild-selbst-gedreht",
            "ist-ein-zweiter-bildschirm-oder-ein-beamer-angeschlossen",
            "ist-das-tablet-im-notebook-modus-oder-in-seiner-dockingstation",
            "ist-das-tablet-deutlich-genug-gekippt",
            "ist-diese-richtung-gesperrt",
            "hat-sich-ein-anderer-benutzer-angemeldet",
            "beim-start-von-orientix-erschien-eine-meldung",
        ],
        "das-bild-dreht-sich-wenn-ich-es-nicht-will": [
            "drehung-anhalten-solange-sie-das-tablet-ungewöhnlich-halten",
            "das-bild-selbst-drehen-und-automatisch-anhalten-lassen",
            "das-tablet-flacher-oder-deutlich-aufrecht-halten",
            "dreht-sich-das-bild-zur-falschen-seite-oder-bei-merkwürdigen-winkeln",
            "eine-richtung-sperren-oder-die-drehung-ruhiger-einstellen-lassen",
        ],
    },
}

# Developer material that has no place in the owner's help.
DEVELOPER_WORDS = ["orientix-sim", "scenarios.md", "README", "--trace"]

# What the page reports of itself once loaded.
PAGE_REPORT = r"""(() => {
  const sections = [];
  for (const h of document.querySelectorAll('h2')) {
    const steps = [];
    let text = '';
    for (let n = h.nextElementSibling; n && !/^H[12]$/.test(n.tagName); n = n.nextElementSibling) {
      if (n.tagName === 'H3') steps.push(n.id);
      text += n.innerText + '\n';
    }
    sections.push({id: h.id, steps, text});
  }
  return {
    lang: document.documentElement.lang,
    images: [...document.images].map(i => ({
      src: i.getAttribute('src') || '', complete: i.complete, width: i.naturalWidth})),
    references: [...document.querySelectorAll('[href], [src]')]
      .filter(e => e.tagName !== 'IMG')
      .map(e => e.getAttribute('href') ?? e.getAttribute('src')),
    ids: [...document.querySelectorAll('[id]')].map(e => e.id),
    sections,
    text: document.body.innerText,
  };
})()"""


class Browser:
    """Headless Chromium driven over --remote-debugging-pipe (fd 3 in, fd 4 out)."""

    def __init__(self, log):
        self.profile = tempfile.mkdtemp(prefix="orientix-help-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [shutil.which("chromium") or "chromium", "--headless", "--disable-gpu",
                "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-pipe"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses root without it
        args.append("about:blank")

        def onto_3_and_4():
            hi_r, hi_w = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(hi_r, 3)
            os.dup2(hi_w, 4)

        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                        pass_fds=(3, 4), preexec_fn=onto_3_and_4)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def _receive(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise TimeoutError("no answer from Chromium")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise ConnectionError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._receive(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, session, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method and event.get("sessionId") == session:
                    return self.events.pop(i)
            self.events.append(self._receive(deadline))

    def report(self, url):
        """The page report of url, once its load event has fired."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget",
                            {"targetId": target, "flatten": True})["sessionId"]
        try:
            self.call("Page.enable", session=session)
            navigated = self.call("Page.navigate", {"url": url}, session=session)
            if navigated.get("errorText"):
                raise RuntimeError(f"{url}: {navigated['errorText']}")
            self.wait_event("Page.loadEventFired", session)
            result = self.call("Runtime.evaluate",
                               {"expression": PAGE_REPORT, "returnByValue": True},
                               session=session)
            if "exceptionDetails" in result:
                raise RuntimeError(f"page report: {result['exceptionDetails']}")
            return result["result"]["value"]
        finally:
            self.call("Target.closeTarget", {"targetId": target})

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except (OSError, TimeoutError, ConnectionError, RuntimeError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


def startup_messages(header):
    text = Path(header).read_text()
    messages = []
    for literal in re.findall(r"k\w+ErrorText =\s*((?:u\"[^\"]*\"\s*)+);", text):
        messages.append("".join(re.findall(r"u\"([^\"]*)\"", literal)))
    if len(messages) != 3:
        raise SystemExit(f"check_help: expected the three start-up messages in {header}")
    return messages


def menu_text(setting_ini, key):
    raw = Path(setting_ini).read_bytes()
    text = raw.decode("utf-16") if raw.startswith(b"\xff\xfe") else raw.decode("latin-1")
    match = re.search(r"^\s*" + key + r"\s*=(.*?)\s*$", text, re.M | re.I)
    return match.group(1).replace("&", "") if match else None


def flat(text):
    return " ".join(text.split())


def check_document(report, document, folder, setting_ini, messages):
    """The failures of one document's page report."""
    failures = []
    if not report["images"]:
        failures.append("no picture at all (the tray icons are missing)")
    for image in report["images"]:
        what = image["src"][:40]
        if not image["complete"] or image["width"] <= 0:
            failures.append(f"broken picture {what}")
        if not image["src"].startswith("data:"):
            failures.append(f"picture not embedded: {what}")
    ids = set(report["ids"])
    for reference in report["references"]:
        parts = urlsplit(reference)
        if reference.startswith("#"):
            if unquote(parts.fragment) not in ids:
                failures.append(f"link to a missing anchor: {reference}")
            continue
        if parts.scheme not in ("", "file") or parts.netloc:
            failures.append(f"link out of the installation: {reference}")
            continue
        target = (document.parent / unquote(parts.path)).resolve()
        if folder not in target.parents or not target.is_file():
            failures.append(f"link to a file that is not installed: {reference}")

    checklists = CHECKLISTS.get(report["lang"])
    if checklists is None:
        return failures + [f"no checklists known for the language '{report['lang']}'"]
    sections = {s["id"]: s for s in report["sections"]}
    for (checklist, steps), must_quote in zip(checklists.items(), (True, False)):
        section = sections.get(checklist)
        if section is None:
            failures.append(f"checklist #{checklist} is missing")
            continue
        for step in steps:
            if step not in section["steps"]:
                failures.append(f"checklist #{checklist} lacks its step #{step}")
        if must_quote:
            quoted = messages + [menu_text(setting_ini, "IDS_MENU_RESUME") or "(no Resume text)"]
            for text in quoted:
                if flat(text) not in flat(section["text"]):
                    failures.append(f"checklist #{checklist} does not quote \"{text}\"")
    for word in DEVELOPER_WORDS:
        if word in report["text"]:
            failures.append(f"developer material in the text: {word}")
    return failures


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder = Path(sys.argv[1]).resolve()
    messages = startup_messages(sys.argv[2])
    # The English document beside the launcher, and one per language folder that has one.
    documents = [(folder / "Readme.html", folder / "English" / "setting.ini")]
    for ini in sorted(folder.glob("*/setting.ini")):
        if (ini.parent / "Readme.html").is_file():
            documents.append((ini.parent / "Readme.html", ini))
    failed = 0
    with tempfile.TemporaryFile() as log:
        browser = Browser(log)
        try:
            for document, setting_ini in documents:
                name = document.relative_to(folder)
                if not document.is_file():
                    print(f"FAILED: {name} is not there")
                    failed += 1
                    continue
                report = browser.report(document.as_uri())
                failures = check_document(report, document, folder, setting_ini, messages)
                for failure in failures:
                    print(f"FAILED: {name}: {failure}")
                failed += len(failures)
                if not failures:
                    print(f"  ok   {name} ({report['lang']}): {len(report['images'])} picture(s), "
                          f"{len(report['references'])} link(s), both checklists")
        except (OSError, TimeoutError, ConnectionError, RuntimeError) as error:
            log.seek(0)
            sys.stderr.write(log.read().decode(errors="replace")[-4000:])
            print(f"check_help: could not drive Chromium: {error}", file=sys.stderr)
            return 2
        finally:
            browser.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
