# The real program, held on one core as a small machine runs it, read over the accessibility bus
# as a screen reader reads it: the error box's message, and the last characters and words of the
# longest series output (the worked example by "* 3" with 2147483647 lines); and what the screen
# reader (orca, its speech written to its debug log) says for the error box and the end of the
# list. Runs under accessibility_bus_session.sh on the test X server, beside
# accessibility_bus_test.py.
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_bus_test import (COUNT_NAME, OPERATOR_NAME, PATIENCE, STEP_NAME,  # noqa: E402
                                    check, descendants, failures, memorize_the_worked_cells,
                                    mouse_press, named, press, type_into, wait_for)

LINE_COUNT = 2147483647
INT_MAX = 2147483647
CONVERSION_MESSAGE = "'x' is not a valid integer value."


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def top_level(application, role, name=None):
    for index in range(application.childCount):
        window = application.getChildAtIndex(index)
        if (window is not None and window.getRole() == role and showing(window)
                and (name is None or window.name == name)):
            return window
    return None


def as_int32(value):
    return (value + (1 << 31)) % (1 << 32) - (1 << 31)


def line(number):
    # The worked example by "* 3": "ITEM", the varying cell from 5 in 32-bit arithmetic, "-A".
    return f"ITEM{as_int32(5 * pow(3, number, 1 << 32))}-A\n"


class ScreenReader:
    """Orca on the session's accessibility bus, what it would speak read from its debug log."""

    SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)' ?\{")

    def __init__(self):
        self.directory = tempfile.mkdtemp()
        self.log = os.path.join(self.directory, "orca.log")
        prefs = os.path.join(self.directory, "prefs")
        os.makedirs(prefs)
        # Orca's own customizations file, run as it starts: its log is written line by line, so
        # that it is read while orca speaks.
        with open(os.path.join(prefs, "orca-customizations.py"), "w") as customizations:
            customizations.write("import orca.debug\n"
                                 "if orca.debug.debugFile:\n"
                                 "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
        self.process = None
        deadline = time.monotonic() + PATIENCE
        while "Screen reader on." not in self.spoken():
            if self.process is None or self.process.poll() is not None:
                # Orca runs once for a user: another test's may still be on its way out.
                if time.monotonic() > deadline:
                    raise SystemExit("FAIL: gave up waiting for the screen reader to start")
                if self.process is not None:
                    time.sleep(1)
                self.process = subprocess.Popen(
                    ["orca", "--user-prefs", prefs, "--debug-file", self.log],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            elif time.monotonic() > deadline:
                raise SystemExit("FAIL: gave up waiting for the screen reader to start")
            time.sleep(0.1)

    def spoken(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return [match.group(1) for match in map(self.SPEECH.search, log) if match]
        except FileNotFoundError:
            return []

    def said_after(self, mark, last, seconds=20):
        """What was spoken after the first `mark` utterances, up to an utterance `last`."""
        wait_for(f"the screen reader to say {last!r}",
                 lambda: last in self.spoken()[mark:], seconds)
        time.sleep(0.5)
        return self.spoken()[mark:]

    def settle(self, seconds=20):
        """Waits until orca has been quiet (its log still) for a second."""
        deadline = time.monotonic() + seconds
        size, still_since = -1, time.monotonic()
        while time.monotonic() < deadline:
            now = os.path.getsize(self.log)
            if now != size:
                size, still_since = now, time.monotonic()
            elif time.monotonic() - still_since >= 1:
                return
            time.sleep(0.1)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.directory, ignore_errors=True)


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def main():
    program = sys.argv[1]
    pyatspi.setTimeout(10_000, 20_000)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    core = min(os.sched_getaffinity(0))
    reader = ScreenReader()
    try:
        seriesgen = subprocess.Popen([program], env=environment,
                                     preexec_fn=lambda: os.sched_setaffinity(0, {core}))
        try:
            run(seriesgen, reader)
        finally:
            seriesgen.terminate()
            try:
                seriesgen.wait(10)
            except subprocess.TimeoutExpired:
                seriesgen.kill()
    finally:
        reader.stop()
    print(f"{0 if failures else 1} passed, {len(failures)} failed")
    return 1 if failures else 0


def run(seriesgen, reader):
    found = memorize_the_worked_cells(seriesgen)
    if found is None:
        return
    application, memo, fields = found
    type_into(fields[OPERATOR_NAME], "*")
    output = wait_for('the button "輸出"', lambda: named(application, "輸出"))

    # A step that is no number: the error box's message is a showing label of the alert. The
    # button is pressed as a user presses it: the box holds its handler.
    type_into(fields[STEP_NAME], "x")
    reader.settle()
    mark = len(reader.spoken())
    mouse_press(output)
    alert = wait_for("the error box", lambda: top_level(application, pyatspi.ROLE_ALERT))
    said = reader.said_after(mark, "OK push button.")
    print(f"the screen reader said for the error box: {said}", flush=True)
    check(said.count(CONVERSION_MESSAGE) == 1 and "alert seriesgen." in said,
          f"the screen reader said the alert and its message once: {said}")
    labels = [a.name for a in descendants(alert)
              if a.getRole() == pyatspi.ROLE_LABEL and showing(a)]
    print(f"the error box: {alert.name!r}, showing labels {labels}, "
          f"description {alert.description!r}", flush=True)
    check(labels.count(CONVERSION_MESSAGE) == 1,
          f"the message once among the box's showing labels {labels}")
    # A screen reader speaks the description after the labels: it would say the message twice.
    check(alert.description == "", f"no description repeating it, not {alert.description!r}")
    ok = wait_for("the box's OK button", lambda: next(
        (a for a in descendants(alert) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON), None))
    mouse_press(ok)
    wait_for("the box to close", lambda: top_level(application, pyatspi.ROLE_ALERT) is None)

    # The longest output, on one core.
    type_into(fields[STEP_NAME], "3")
    press(application, "設定輸出倍數")
    count = wait_for("the count field by its name", lambda: named(application, COUNT_NAME))
    type_into(count, str(LINE_COUNT))
    press(application, "確定")
    mouse_press(output)

    # The end of the list: the window of offsets holds the caret, at the end.
    text = memo.queryText()
    wait_for("the lines", lambda: text.characterCount == INT_MAX, seconds=120)
    caret = text.caretOffset
    check(caret == INT_MAX, f"the caret at the end, not at {caret}")
    tail = "".join(line(number) for number in range(LINE_COUNT - 300, LINE_COUNT + 1))
    read = text.getText(INT_MAX - 4096, INT_MAX)
    check(read == tail[-4096:], "the last 4096 characters read as the series ends")
    blanks = []
    for offset in range(INT_MAX - 4096, INT_MAX):
        in_tail = offset - INT_MAX + len(tail)
        character, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_CHAR)
        if character != tail[in_tail] or (start, end) != (offset, offset + 1):
            blanks.append((offset, character, start, end))
    check(not blanks, f"every one of the last 4096 characters read, not {blanks[:3]}")
    word, start, end = text.getTextAtOffset(INT_MAX - 3, pyatspi.TEXT_BOUNDARY_WORD_START)
    print(f"the word at {INT_MAX - 3}: {word!r} at [{start}, {end})", flush=True)
    check(word.strip() != "" and end <= INT_MAX, f"a word near the end, not {word!r}")
    last, start, end = text.getTextAtOffset(INT_MAX - 1, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(last == line(LINE_COUNT) and end == INT_MAX, f"the last line read as {last!r}")

    # Ctrl+End, then Left through the last line's end: the screen reader says its characters.
    mouse_press(memo)
    wait_for("the list focused", lambda: memo.getState().contains(pyatspi.STATE_FOCUSED))
    key("ctrl+End")
    wait_for("the caret at the end", lambda: text.caretOffset == INT_MAX)
    time.sleep(1)
    mark = len(reader.spoken())
    key("Left")
    wait_for("the caret before the last break", lambda: text.caretOffset == INT_MAX - 1)
    key("Left")
    said = reader.said_after(mark, line(LINE_COUNT)[-2])
    print(f"the screen reader said on Left, Left at the end: {said}", flush=True)
    check(said[-1] == line(LINE_COUNT)[-2], f"the last line's last character spoken: {said}")


if __name__ == "__main__":
    sys.exit(main())
