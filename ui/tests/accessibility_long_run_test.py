# The real program, held on one core as a small machine runs it, read over the accessibility bus
# as a screen reader reads it: the error box's message, the progress window of the longest series
# output (the worked example by "* 3" with 2147483647 lines, whose lengths are read first): its
# role, title, text and bar, with how long its answers take while the output runs; and the last
# characters and words of the lines it made. Runs under
# accessibility_bus_session.sh on the test X server, beside accessibility_bus_test.py.
import os
import statistics
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_bus_test import (CELL_NAMES, COUNT_NAME, LIST_NAME, OPERATOR_NAME,  # noqa: E402
                                    START_NAME, STEP_NAME, application_of, check, descendants,
                                    failures, mouse_press, named, press, type_into, wait_for)

LINE_COUNT = 2147483647
INT_MAX = 2147483647
CONVERSION_MESSAGE = "'x' is not a valid integer value."
PROGRESS_TITLE, BAR_NAME = "輸出中", "輸出進度"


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
    # The worked example by "* 3", whose line lengths must be read: "ITEM", the varying cell from
    # 5 in 32-bit arithmetic, "-A".
    return f"ITEM{as_int32(5 * pow(3, number, 1 << 32))}-A\n"


def timed(call):
    began = time.monotonic()
    result = call()
    return result, (time.monotonic() - began) * 1000


def main():
    program = sys.argv[1]
    pyatspi.setTimeout(10_000, 20_000)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    core = min(os.sched_getaffinity(0))
    seriesgen = subprocess.Popen([program], env=environment,
                                 preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    try:
        run(seriesgen)
    finally:
        seriesgen.terminate()
        try:
            seriesgen.wait(10)
        except subprocess.TimeoutExpired:
            seriesgen.kill()
    print(f"{0 if failures else 1} passed, {len(failures)} failed")
    return 1 if failures else 0


def run(seriesgen):
    application = wait_for("the program on the accessibility bus",
                           lambda: application_of(seriesgen.pid))
    memo = wait_for("the output list by its name", lambda: named(application, LIST_NAME))
    fields = {name: named(application, name)
              for name in CELL_NAMES + [START_NAME, OPERATOR_NAME, STEP_NAME]}
    if not check(None not in fields.values(), "every field found by its name"):
        return
    type_into(fields["第 1 格"], "ITEM")
    type_into(fields["第 2 格"], "5")
    type_into(fields["第 3 格"], "-A")
    press(application, "記憶")
    mouse_press(fields["第 2 格"])
    wait_for("the start field to take cell 2",
             lambda: fields[START_NAME].queryText().getText(0, -1) == "5")
    type_into(fields[OPERATOR_NAME], "*")
    output = wait_for('the button "輸出"', lambda: named(application, "輸出"))

    # A step that is no number: the error box's message is a showing label of the alert. The button is pressed as a user presses it: the box holds its handler.
    type_into(fields[STEP_NAME], "x")
    mouse_press(output)
    alert = wait_for("the error box", lambda: top_level(application, pyatspi.ROLE_ALERT))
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
    window = wait_for("the progress window",
                      lambda: top_level(application, pyatspi.ROLE_DIALOG, PROGRESS_TITLE),
                      seconds=120)
    check(window.getRole() == pyatspi.ROLE_DIALOG, f"the progress window a dialog, not "
                                                   f"{window.getRoleName()}")
    bar = next((a for a in descendants(window) if a.getRole() == pyatspi.ROLE_PROGRESS_BAR), None)
    if not check(bar is not None, "a progress bar in the progress window"):
        return
    check(bar.name == BAR_NAME, f"the progress bar named {BAR_NAME!r}, not {bar.name!r}")
    texts, latencies, values = [], [], []
    while top_level(application, pyatspi.ROLE_DIALOG, PROGRESS_TITLE) is not None:
        try:
            value, latency = timed(lambda: bar.queryValue().currentValue)
            label = next((a.name for a in descendants(window)
                          if a.getRole() == pyatspi.ROLE_LABEL), "")
        except Exception:  # the window went while it was asked
            break
        latencies.append(latency)
        values.append(value)
        if label and (not texts or texts[-1] != label):
            texts.append(label)
        time.sleep(0.02)
    if check(latencies, "the progress window answered during the run"):
        print(f"while the output ran on one core: {len(latencies)} answers of the bar's value, "
              f"median {statistics.median(latencies):.0f} ms, longest {max(latencies):.0f} ms",
              flush=True)
        check(all(0 <= value <= 1000 for value in values), f"the bar's values {values[:5]}...")
    print(f"the progress window's texts: {texts[:3]}...", flush=True)
    check(texts and texts[0].startswith("已輸出 "), "the progress window's count text")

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


if __name__ == "__main__":
    sys.exit(main())
