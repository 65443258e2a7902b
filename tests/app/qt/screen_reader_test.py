"""What a screen reader gets from the real program over AT-SPI: the accessible tree of the main
window and the Setup dialog (names, roles, labelled-by relations, access keys), and the rate of
announcements during a transfer (a lamp blinking at every write, the status line counting lines).

    dbus-run-session -- python3 screen_reader_test.py <veskasend> <probe preload> <sample installer>

Run inside a D-Bus session of its own: the accessibility bus and registry are started there on
first use, before the program, so the program finds them."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session as desk  # noqa: E402

import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

PROGRAM, PROBE, SAMPLE = sys.argv[1:4]
ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": None, "QT_QPA_PLATFORMTHEME": None,
       "QT_STYLE_OVERRIDE": None, "GTK_THEME": None}
LISTS = [("Port", "P"), ("Baud rate", "B"), ("Data bits", "D"), ("Stop bits", "S"), ("Parity", "R"),
         ("Flow control", "F")]


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def related(node, relation):
    names = []
    for r in node.getRelationSet():
        if r.getRelationType() == relation:
            names += [r.getTarget(i) for i in range(r.getNTargets())]
    return names


def key_bindings(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getKeyBinding(i) for i in range(action.nActions)]


def application(pid, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        time.sleep(0.1)
    return None


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        pyatspi.Registry.getDesktop(0)  # starts the accessibility bus and registry now
        cls.xvfb = desk.Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.close()

    def start(self, **env):
        folder = desk.sample_folder(SAMPLE)
        program = desk.Program(PROGRAM, PROBE, folder, dict(ENV, DISPLAY=self.xvfb.display, **env))
        self.addCleanup(program.close)
        return program

    def test_every_control_is_named_and_the_lists_by_their_labels(self):
        program = self.start(VESKA_PROBE_SETUP="1")
        self.assertIsNotNone(program.wait_for(lambda l: l == "setup", 30), "\n".join(program.lines))
        app = application(program.process.pid)
        self.assertIsNotNone(app, "the program is not on the accessibility bus")
        nodes = list(walk(app))

        def find(role, name):
            found = [n for n in nodes if n.getRoleName() == role and n.name == name]
            self.assertEqual(len(found), 1, "%s %r: %d found; the tree: %s" % (
                role, name, len(found), [(n.getRoleName(), n.name) for n in nodes]))
            return found[0]

        for role, name in [("push button", "Config"), ("push button", "Transfer VESKA installer"),
                           ("push button", "Close"), ("check box", "Port open"), ("check box", "Transmitting"),
                           ("label", "VESKA.BAS found."), ("dialog", "Setup"), ("panel", "Settings"),
                           ("push button", "OK"), ("push button", "Cancel")]:
            find(role, name)
        group = find("panel", "Settings")
        for caption, key in LISTS:
            with self.subTest(list=caption):
                box = find("combo box", caption)
                self.assertEqual(box.parent, group)
                labels = [n for n in related(box, pyatspi.RELATION_LABELLED_BY) if n.getRoleName() == "label"]
                self.assertEqual([n.name for n in labels], [caption])
                self.assertIn(box, related(labels[0], pyatspi.RELATION_LABEL_FOR))
                self.assertIn("Alt+" + key, [b.upper().replace("ALT", "Alt") for b in key_bindings(box)])
        # Every control a user can reach has a name.
        for node in nodes:
            if node.getRoleName() in ("push button", "check box", "combo box", "label", "panel", "dialog"):
                self.assertTrue(node.name.strip(), "%s without a name" % node.getRoleName())
                self.assertEqual(node.name, node.name.strip(), "%r has blanks around it" % node.name)

    def test_a_transfer_is_announced_at_a_pace_a_reader_can_speak(self):
        events = []

        # Only noted here: asking the program about the source now would make the reader wait on
        # the program, which is busy sending.
        def heard(event):
            events.append((time.monotonic(), event.type, event.source))

        kinds = ["object:state-changed:checked", "object:property-change:accessible-name"]
        for kind in kinds:
            pyatspi.Registry.registerEventListener(heard, kind)
        self.addCleanup(lambda: [pyatspi.Registry.deregisterEventListener(heard, k) for k in kinds])
        port = desk.PortLink()
        self.addCleanup(port.close)
        program = self.start(VESKA_PROBE_PORT=port.path)
        context = GLib.MainContext.default()

        def pump_until(predicate, timeout):
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                while context.pending():
                    context.iteration(False)
                if predicate():
                    return True
                time.sleep(0.02)
            return False

        self.assertTrue(pump_until(lambda: "done" in program.lines, 120), "\n".join(program.lines))
        pump_until(lambda: False, 3)  # late announcements of the end
        self.assertGreater(port.received.count(b"\r\n"), 25, "the transfer did not run")
        def described(source):
            try:
                return source.name, source.getRoleName()
            except GLib.GError:  # gone since: the Setup dialog, the "Done." box
                return None, None

        events = [(when, kind) + described(source) for when, kind, source in events]
        self.assertTrue(events, "nothing was heard")
        # The transfer as long as it ran, from the program's own word, taken as it came.
        took = program.seen_at["done"] - program.seen_at["transfer"]
        sys.stderr.write("heard %d events in %.1f s\n" % (len(events), took))

        def of(kind, name):
            return [e for e in events if e[1].startswith(kind) and e[2] == name]

        transmit = of("object:state-changed:checked", "Transmitting")
        # Lit at the start, unlit at the end; the 30 lines' blinks in between are not news.
        self.assertGreaterEqual(len(transmit), 1, events)
        self.assertLessEqual(len(transmit), 4, "the transmit lamp was announced %d times in %.1f s"
                             % (len(transmit), took))
        opened = of("object:state-changed:checked", "Port open")
        self.assertGreaterEqual(len(opened), 1, events)
        self.assertLessEqual(len(opened), 4, opened)
        names = [e for e in events if e[1].startswith("object:property-change:accessible-name") and e[3] == "label"]
        # The status line: at most one text every 2 s, and the last one heard.
        self.assertGreaterEqual(len(names), 1, events)
        self.assertLessEqual(len(names), took / 2 + 3, "the status line was announced %d times in %.1f s"
                             % (len(names), took))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
