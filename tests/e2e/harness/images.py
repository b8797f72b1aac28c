"""Pictures for the cases: screenshots read back, and reference images scaled the
way a window icon list is, to compare what the desktop shows with the artwork."""

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

from .windows import IconImage  # noqa: E402


class Picture:
    """RGB(A) pixels of a PNG file (a screenshot or artwork), read with gdk-pixbuf."""

    def __init__(self, pixbuf):
        self.pixbuf = pixbuf
        self.width = pixbuf.get_width()
        self.height = pixbuf.get_height()
        self._channels = pixbuf.get_n_channels()
        self._stride = pixbuf.get_rowstride()
        self._data = pixbuf.get_pixels()

    @classmethod
    def load(cls, path):
        return cls(GdkPixbuf.Pixbuf.new_from_file(path))

    def rgb(self, x, y):
        offset = y * self._stride + x * self._channels
        return tuple(self._data[offset:offset + 3])

    def sample(self, left, top, width, height, step=8):
        """RGB values on a grid over a rectangle, clipped to the picture."""
        right = min(self.width, left + width)
        bottom = min(self.height, top + height)
        return [self.rgb(x, y) for y in range(max(0, top), bottom, step) for x in range(max(0, left), right, step)]

    def scaled_icon(self, size):
        """The picture scaled to size x size as an IconImage (ARGB integers)."""
        pixbuf = self.pixbuf
        if not pixbuf.get_has_alpha():
            pixbuf = pixbuf.add_alpha(False, 0, 0, 0)
        scaled = pixbuf.scale_simple(size, size, GdkPixbuf.InterpType.BILINEAR)
        data = scaled.get_pixels()
        stride = scaled.get_rowstride()
        pixels = []
        for y in range(size):
            row = y * stride
            for x in range(size):
                r, g, b, a = data[row + 4 * x: row + 4 * x + 4]
                pixels.append((a << 24) | (r << 16) | (g << 8) | b)
        return IconImage(size, size, pixels)


def colour_distance(a, b):
    return max(abs(int(x) - int(y)) for x, y in zip(a, b))


def share_of_colour(samples, colour, tolerance=12):
    """Fraction of the sampled pixels within `tolerance` of `colour` on every channel."""
    if not samples:
        return 0.0
    return sum(1 for rgb in samples if colour_distance(rgb, colour) <= tolerance) / len(samples)


def block_means(image, blocks=8):
    """Mean RGB of each cell of a blocks x blocks grid over an IconImage: a coarse
    fingerprint that does not depend on the scaling filter used to make the image."""
    means = []
    cell_w = image.width / blocks
    cell_h = image.height / blocks
    for by in range(blocks):
        for bx in range(blocks):
            total = [0, 0, 0]
            count = 0
            for y in range(int(by * cell_h), max(int(by * cell_h) + 1, int((by + 1) * cell_h))):
                for x in range(int(bx * cell_w), max(int(bx * cell_w) + 1, int((bx + 1) * cell_w))):
                    argb = image.pixel(x, y)
                    total[0] += (argb >> 16) & 0xFF
                    total[1] += (argb >> 8) & 0xFF
                    total[2] += argb & 0xFF
                    count += 1
            means.append(tuple(channel / count for channel in total))
    return means


def fingerprint_difference(a, b, blocks=8):
    """Mean absolute difference (0..255) between the block fingerprints of two images."""
    fa, fb = block_means(a, blocks), block_means(b, blocks)
    return sum(abs(x - y) for ca, cb in zip(fa, fb) for x, y in zip(ca, cb)) / (3 * len(fa))
