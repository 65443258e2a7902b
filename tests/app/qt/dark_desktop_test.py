"""The real program under dark desktop themes stays readable, measured from the window's pixels as
the X server holds them: the status text against its background at least 4.5:1, an unlit lamp
against the window at least 3:1, and a lit lamp told from an unlit one by at least 3:1 over more
than a highlight's few pixels.

    dark_desktop_test.py <veskasend> <probe preload> <sample installer> [<folder for the grabs>]

Each theme is checked to reach the program (the gtk3 platform theme loaded, the palette it offers
dark): a theme that silently fell back to the light default would prove nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_session as desk  # noqa: E402

PROGRAM, PROBE, SAMPLE = sys.argv[1:4]
KEEP = sys.argv[4] if len(sys.argv) > 4 else None

DARK_GTK = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}
# The combinations users meet: the GTK theme alone, with Fusion forced, under GNOME's name.
THEMES = {
    "gtk3_adwaita_dark": dict(DARK_GTK),
    "gtk3_adwaita_dark_fusion": dict(DARK_GTK, QT_STYLE_OVERRIDE="Fusion"),
    "gtk3_adwaita_dark_gnome": dict(DARK_GTK, XDG_CURRENT_DESKTOP="GNOME"),
}
CLEAN = {name: None for name in ("QT_QPA_PLATFORMTHEME", "GTK_THEME", "QT_STYLE_OVERRIDE", "XDG_CURRENT_DESKTOP",
                                  "QT_QPA_PLATFORM", "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON")}


def box(rows, geometry):
    x, y, w, h = geometry
    return [rows[j][i] for j in range(y, y + h) for i in range(x, x + w)]


def most_common(pixels):
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


class DarkDesktop(unittest.TestCase):
    def run_theme(self, name):
        xvfb = desk.Xvfb()
        port = desk.PortLink()
        folder = desk.sample_folder(SAMPLE)
        grabs = os.path.join(KEEP, name) if KEEP else folder
        os.makedirs(grabs, exist_ok=True)
        program = desk.Program(PROGRAM, PROBE, folder, dict(CLEAN, **THEMES[name], DISPLAY=xvfb.display,
                                                            VESKA_PROBE_DIR=grabs, VESKA_PROBE_PORT=port.path))
        try:
            busy = program.wait_for(lambda l: l.endswith("/busy.ppm"), 60)
            self.assertIsNotNone(busy, "no grab during the transfer:\n" + "\n".join(program.lines))
            program.wait_for(lambda l: l == "done", 60)
            facts = list(program.lines)
        finally:
            program.close()
            port.close()
            xvfb.close()
        return facts, program, grabs

    def check(self, name):
        facts, program, grabs = self.run_theme(name)
        text = "\n".join(facts)
        # The theme reached the program: its plugin is loaded and the palette it offers is dark.
        self.assertTrue(any("libqgtk3" in p for p in program.facts("theme-plugin")), text)
        offered = dict(item.split("=") for item in program.facts("system-palette")[0].split())
        self.assertLess(desk.luminance(bytes.fromhex(offered["window"][1:])),
                        desk.luminance(bytes.fromhex(offered["text"][1:])), "the desktop offered no dark palette")
        if THEMES[name].get("QT_STYLE_OVERRIDE"):
            self.assertEqual(program.facts("style"), [THEMES[name]["QT_STYLE_OVERRIDE"].lower()], text)
        geometry = {g.split()[0]: tuple(int(v) for v in g.split()[1:]) for g in program.facts("geometry")}

        _, _, idle = desk.read_ppm(os.path.join(grabs, "idle.ppm"))
        _, _, busy = desk.read_ppm(os.path.join(grabs, "busy.ppm"))

        status = box(idle, geometry["status"])
        ground = most_common(status)
        ink = max(status, key=lambda p: desk.contrast(p, ground))
        self.assertGreaterEqual(desk.contrast(ink, ground), 4.5, "status text %s on %s" % (ink, ground))

        for lamp in ("lamp0", "lamp1"):
            x, y, w, h = geometry[lamp]
            window = idle[y][x]  # the lamp area's corner: the window's own background
            centre = idle[y + h // 2][x + w // 2]
            self.assertGreaterEqual(desk.contrast(centre, window), 3.0,
                                    "%s unlit %s on %s" % (lamp, centre, window))

        # The port-open lamp is lit during the transfer. A lit lamp must stand apart from an
        # unlit one by 3:1 over a cue larger than the picture's highlight (5 pixels).
        x, y, w, h = geometry["lamp0"]
        lit, unlit = box(busy, (x, y, w, h)), box(idle, (x, y, w, h))
        apart = sum(1 for a, b in zip(lit, unlit) if desk.contrast(a, b) >= 3.0)
        self.assertGreaterEqual(apart, 20, "lit and unlit lamps differ by 3:1 in %d pixels" % apart)

    def test_gtk3_adwaita_dark(self):
        self.check("gtk3_adwaita_dark")

    def test_gtk3_adwaita_dark_fusion(self):
        self.check("gtk3_adwaita_dark_fusion")

    def test_gtk3_adwaita_dark_gnome(self):
        self.check("gtk3_adwaita_dark_gnome")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
