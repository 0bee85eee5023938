/*
 * Turns colours into luminances, compares two of them as a ratio, and uses that ratio to pick or
 * shift a colour until it reads.
 */
#include "colorcontrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel)
{
    // Undoes the sRGB gamma of a 0..1 channel: 0.5 gives about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableGround(const QColor &ink)
{
    const QColor white(Qt::white), black(Qt::black);
    // A tie goes to white.
    return contrastRatio(ink, white) >= contrastRatio(ink, black) ? white : black;
}

QColor readableShade(const QColor &ink, const QColor &ground, double ratio)
{
    if (contrastRatio(ink, ground) >= ratio)
        return ink;
    const QColor hsl = ink.toHsl();
    const int h = hsl.hslHue();
    const int s = hsl.hslSaturation();
    const int l = hsl.lightness();
    // Lightness in steps of one in both directions at once: the first that
    // reads is the smallest move.
    for (int step = 1; step <= 255; ++step) {
        // The darker candidate comes first and wins at equal distance: from 100 the order is 99,
        // 101, 98, 102.
        for (int next : {l - step, l + step}) {
            if (next < 0 || next > 255)
                continue;
            const QColor shade = QColor::fromHsl(h, s, next).toRgb();
            if (contrastRatio(shade, ground) >= ratio)
                return shade;
        }
    }
    // The ratio is symmetric, so passing ground as the ink gives the one of white and black that
    // stands out most from it.
    return readableGround(ground);
}
