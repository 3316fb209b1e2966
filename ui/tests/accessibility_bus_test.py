# The real program read as a screen reader reads it, over the accessibility bus: every field and
# the output list found by its name, ten million lines made through the windows' own controls
# (texts typed through the editable-text interface, buttons pressed through their actions, the
# cell picked by a real mouse press), the whole text asked for at once, and the program still
# answering afterwards. Runs under accessibility_bus_session.sh on the test X server.
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LINE_COUNT = 10_000_000
# What one reply may carry at most, in UTF-16 units, however long the text is.
LONGEST_REPLY = 1 << 20
CELL_NAMES = [f"第 {cell} 格" for cell in range(1, 19)]
START_NAME, OPERATOR_NAME, STEP_NAME = "起始值", "運算符號", "步進值"
COUNT_NAME, LIST_NAME = "輸出行數", "輸出清單"
# Every wait gives up after this many seconds.
PATIENCE = 60

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)
    return condition


def wait_for(what, probe, seconds=PATIENCE):
    deadline = time.monotonic() + seconds
    while True:
        try:
            result = probe()
        except Exception:  # the program may not be on the bus yet
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise SystemExit(f"FAIL: gave up waiting for {what}")
        time.sleep(0.1)


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def named(application, name):
    return next((a for a in descendants(application) if a.name == name), None)


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def type_into(field, text):
    check(field.queryEditableText().setTextContents(text), f"typing into {field.name}")


def press(application, caption):
    button = wait_for(f'the button "{caption}"', lambda: named(application, caption))
    action = button.queryAction()
    press_index = next(i for i in range(action.nActions) if action.getName(i) == "Press")
    check(action.doAction(press_index), f'pressing "{caption}"')


def mouse_press(accessible):
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def memorize_the_worked_cells(seriesgen):
    """The program's application on the bus, its output list and its fields by their names, once
    the worked example's cells are memorized and cell 2 selected through the windows' own
    controls; None where a field was not found."""
    application = wait_for("the program on the accessibility bus",
                           lambda: application_of(seriesgen.pid))
    memo = wait_for("the output list by its name", lambda: named(application, LIST_NAME))
    fields = {name: named(application, name)
              for name in CELL_NAMES + [START_NAME, OPERATOR_NAME, STEP_NAME]}
    for name, field in fields.items():
        check(field is not None, f'a field named "{name}"')
    if None in fields.values():
        return None
    type_into(fields["第 1 格"], "ITEM")
    type_into(fields["第 2 格"], "5")
    type_into(fields["第 3 格"], "-A")
    press(application, "記憶")
    mouse_press(fields["第 2 格"])
    wait_for("the start field to take cell 2",
             lambda: fields[START_NAME].queryText().getText(0, -1) == "5")
    return application, memo, fields


def expected_lines():
    # The worked example: "ITEM", the varying cell from 5 by "+ 3", "-A".
    return (f"ITEM{5 + 3 * line}-A\n" for line in range(1, LINE_COUNT + 1))


def expected_length():
    # The lines are ASCII: "ITEM", the value's digits, "-A" and the break, counted by digit count.
    first, last = 5 + 3, 5 + 3 * LINE_COUNT
    total = 0
    for digits in range(1, len(str(last)) + 1):
        low, high = max(first, 10 ** (digits - 1)), min(last, 10 ** digits - 1)
        if low > high:
            continue
        low += (first - low) % 3  # the first value of the series in this range
        if low <= high:
            total += ((high - low) // 3 + 1) * (digits + 7)
    return total


def main():
    program = sys.argv[1]
    # A call's answer is waited for up to 10 s (not 0.8 s), as the sanitizers' build is slow.
    pyatspi.setTimeout(10_000, 20_000)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    # The kernel ends the program with this script (setpriv --pdeathsig), however it ends.
    seriesgen = subprocess.Popen(["setpriv", "--pdeathsig", "KILL", program], env=environment)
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
    # The worked example, through the windows' own controls.
    found = memorize_the_worked_cells(seriesgen)
    if found is None:
        return
    application, memo, fields = found
    type_into(fields[OPERATOR_NAME], "+")
    type_into(fields[STEP_NAME], "3")
    press(application, "設定輸出倍數")
    count = wait_for("the count field by its name", lambda: named(application, COUNT_NAME))
    type_into(count, str(LINE_COUNT))
    press(application, "確定")

    insertions = []

    def on_insert(event):
        if event.source == memo:
            insertions.append((event.detail1, event.detail2, event.any_data))

    pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
    press(application, "輸出")
    text = memo.queryText()
    last_line = f"ITEM{5 + 3 * LINE_COUNT}-A\n"
    total = expected_length()
    wait_for("the ten million lines", lambda: text.characterCount == total)

    # The insertion is announced with its whole length and the beginning of its text.
    loop = GLib.MainLoop()
    GLib.timeout_add(100, lambda: (loop.quit() if insertions else True))
    GLib.timeout_add(PATIENCE * 1000, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(on_insert, "object:text-changed:insert")
    if check(insertions, "an insertion announced"):
        position, length, announced = insertions[-1]
        print(f"announced: an insertion at {position} of {length} characters, "
              f"{utf16_length(announced)} of them with it", flush=True)
        check(position == 0, f"the insertion announced at 0, not {position}")
        check(length == total, f"the insertion announced with {total} characters, not {length}")
        check(0 < utf16_length(announced) <= LONGEST_REPLY, "the announced text is bounded")
        check(expected_beginning(announced), "the announced text is the inserted text's start")

    # All the text at once: an answer of the text's beginning, and the program stays on the bus.
    try:
        whole = text.getText(0, -1)
    except GLib.GError as error:
        check(False, f"the whole text answered: {error}")
        whole = ""
    print(f"asked for all {total} characters, given {utf16_length(whole)}", flush=True)
    check(0 < utf16_length(whole) <= LONGEST_REPLY,
          f"the whole text answered with at most {LONGEST_REPLY} characters")
    check(expected_beginning(whole), "the answer is the text's beginning")
    check(application_of(seriesgen.pid) is not None, "the program on the bus afterwards")
    check(text.characterCount == total, "the list answers afterwards")
    check(text.getText(0, 8) == "ITEM8-A\n", "the first line read afterwards")

    # The rows at the caret, as Up and Down read them.
    caret = text.caretOffset
    check(caret == total, f"the caret at the end, not at {caret}")
    row, start, end = text.getTextAtOffset(caret - 1, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(row == last_line and end == total, f"the last row read as {row!r}")
    row, start, end = text.getTextBeforeOffset(start, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(row == f"ITEM{5 + 3 * (LINE_COUNT - 1)}-A\n", f"the row before it read as {row!r}")
    # A paragraph wider than the list is read by its rows on screen.
    paragraph = "The quick brown fox jumps over the lazy dog. " * 6 + "\n"
    check(memo.queryEditableText().insertText(0, paragraph, len(paragraph)), "typing a paragraph")
    row, start, end = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(start == 0 and 0 < end < len(paragraph) and row == paragraph[:end],
          f"the paragraph's first row read as {row!r}")
    second, second_start, _ = text.getTextAfterOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(second_start == end and paragraph[end:].startswith(second),
          f"its second row read as {second!r}")
    for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START,
                     pyatspi.TEXT_BOUNDARY_SENTENCE_START, pyatspi.TEXT_BOUNDARY_LINE_START):
        unit, start, end = text.getTextAtOffset(total // 2, boundary)
        check(utf16_length(unit) <= LONGEST_REPLY, f"the unit of boundary {boundary} is bounded")


def expected_beginning(text):
    expected = []
    length = 0
    for line in expected_lines():
        expected.append(line)
        length += len(line)
        if length >= len(text):
            break
    return "".join(expected)[: len(text)] == text


if __name__ == "__main__":
    sys.exit(main())
