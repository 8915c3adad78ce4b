"""What the terminal's end-to-end scripts share: their failures and notes, and the screen they
read a terminal's bytes on (pyte's, with what pyte lacks)."""

import pyte

failures = []


def fail(text):
    print("FAIL: " + text, flush=True)
    failures.append(text)


def note(text):
    print("-- " + text, flush=True)


class Screen(pyte.Screen):
    """pyte's screen with the alternate screen (mode 1049) that pyte itself lacks, and the
    bright colours of SGR 90-97 and 100-107 as bright colours: pyte reads them as the normal
    ones with bold set, which loses a bright background and brightens the foreground instead."""

    ALT = 1049 << 5
    BRIGHT = {**{90 + i: ("fg", name) for i, name in enumerate(
        ("black", "red", "green", "brown", "blue", "magenta", "cyan", "white"))},
        **{100 + i: ("bg", name) for i, name in enumerate(
            ("black", "red", "green", "brown", "blue", "magenta", "cyan", "white"))}}

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.normal = None  # the normal screen's buffer while the alternate one shows
        self.left_alternate = False  # the alternate screen was shown and has been left

    def select_graphic_rendition(self, *attrs, **kwargs):
        if kwargs.get("private"):
            return super().select_graphic_rendition(*attrs, **kwargs)
        if not attrs:
            attrs = (0,)
        # Each attribute (a 38/48 colour with its numbers) in turn, the bright ones here.
        i = 0
        while i < len(attrs):
            attr = attrs[i]
            size = 1
            if attr in (38, 48) and i + 1 < len(attrs):
                size = {5: 3, 2: 5}.get(attrs[i + 1], 2)
            if attr in self.BRIGHT:
                which, name = self.BRIGHT[attr]
                self.cursor.attrs = self.cursor.attrs._replace(**{which: "bright" + name})
            else:
                super().select_graphic_rendition(*attrs[i:i + size], **kwargs)
            i += size

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and 1049 in modes and self.normal is None:
            self.normal = (self.buffer, self.cursor)
            self.buffer = type(self.buffer)(self.buffer.default_factory)
            self.cursor = pyte.screens.Cursor(0, 0)
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and 1049 in modes and self.normal is not None:
            self.buffer, self.cursor = self.normal
            self.normal = None
            self.left_alternate = True
            self.dirty.update(range(self.lines))
        super().reset_mode(*modes, **kwargs)

    def text(self):
        return [row.rstrip() for row in self.display]
