#include "windows/uEsquema.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

bool isInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

} // namespace

// The picture, as the window shows it, holds the cable's three signal paths: RTS from
// connector pin 7 into R1IN, out of R1OUT as SCK to P1.7; DTR from pin 4 into R2IN, out of
// R2OUT as MOSI to P1.5; MISO from P1.6 into T1IN, out of T1OUT to CTS. Each runs on its own
// row, from the connector through the converter to the target. Sampled, not compared whole:
// the picture may be redrawn.
TEST(WiringWindow, showsTheThreeSignalPathsWhereTheDrawingPutsThem)
{
    ASSERT_EQ(TForm3::picture().size(), QSize(800, 581));
    TForm3 window;
    const QImage shown = window.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(797, 581));

    struct Path
    {
        const char *name;
        int row;
    };
    const Path paths[] = {{"RTS / SCK", 340}, {"CTS / MISO", 400}, {"DTR / MOSI", 430}};
    // Connector to converter, then converter to target.
    const int alongTheWire[] = {150, 170, 200, 230, 260, 460, 490, 520, 550};
    for (const Path &p : paths) {
        SCOPED_TRACE(p.name);
        for (int x : alongTheWire) {
            EXPECT_TRUE(isInk(shown.pixel(x, p.row))) << "x " << x;
            // A wire, not a band: paper a few pixels below it (its name stands above it).
            EXPECT_FALSE(isInk(shown.pixel(x, p.row + 6))) << "x " << x;
        }
        // And on through the pins where the wires end: the converter's on both its sides, the
        // target's on its left.
        for (int x : {281, 439, 571})
            EXPECT_TRUE(isInk(shown.pixel(x, p.row))) << "pin at x " << x;
    }
}
