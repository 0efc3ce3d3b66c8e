#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

// The palette.
const QColor kInk(0x2b, 0x3a, 0x55);
const QColor kBlue(0x2f, 0x6f, 0xd0);
const QColor kGreen(0x2e, 0x9b, 0x4f);
const QColor kRed(0xd0, 0x3c, 0x3c);
const QColor kAmber(0xe8, 0xa8, 0x20);
const QColor kPaper(0xf4, 0xf6, 0xfa);
constexpr qreal kStroke = 1.4;

QPen pen(const QColor &color, qreal width = kStroke)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A small DIP package seen from above: body and four pins a side.
void drawChip(QPainter &p, const QRectF &body)
{
    p.setPen(pen(kInk, 1.0));
    const int pins = 5;
    const qreal step = body.width() / pins;
    for (int i = 0; i < pins; ++i) {
        const qreal x = body.left() + step * (i + 0.5);
        p.drawLine(QPointF(x, body.top() - 1.5), QPointF(x, body.top()));
        p.drawLine(QPointF(x, body.bottom()), QPointF(x, body.bottom() + 1.5));
    }
    p.setBrush(kInk);
    p.drawRoundedRect(body, 1.0, 1.0);
    p.setBrush(kPaper);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(body.left() + 1.8, body.center().y()), 0.9, 0.9);
}

// A stem with a filled head; the head at `to`.
void drawArrow(QPainter &p, QPointF from, QPointF to, const QColor &color)
{
    const QLineF line(from, to);
    QLineF unit = line.unitVector();
    const QPointF d(unit.dx(), unit.dy());
    const QPointF n(-d.y(), d.x());
    const qreal head = 4.2;
    const QPointF base = to - d * head;
    p.setPen(pen(color, 2.4));
    p.drawLine(from, base);
    p.setPen(pen(color, 1.0));
    p.setBrush(color);
    p.drawPolygon(QPolygonF({to, base + n * head * 0.8, base - n * head * 0.8}));
}

void drawWrite(QPainter &p)
{
    drawChip(p, QRectF(1.5, 10, 13, 4.2));
    drawArrow(p, QPointF(8, 0.8), QPointF(8, 8.4), kBlue);
}

void drawRead(QPainter &p)
{
    drawChip(p, QRectF(1.5, 10, 13, 4.2));
    drawArrow(p, QPointF(8, 8.4), QPointF(8, 0.6), kGreen);
}

void drawCompare(QPainter &p)
{
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 6, 9));
    p.drawRect(QRectF(8.5, 4.5, 6, 9));
    p.setPen(pen(kBlue, 1.6));
    p.drawLine(QPointF(5, 7), QPointF(11, 7));
    p.drawLine(QPointF(5, 10), QPointF(11, 10));
}

void drawCancel(QPainter &p)
{
    p.setPen(pen(kRed.darker(130), 1.0));
    p.setBrush(kRed);
    QPolygonF octagon;
    const qreal r = 6.6, k = 0.4142 * r;
    octagon << QPointF(8 - k, 8 - r) << QPointF(8 + k, 8 - r) << QPointF(8 + r, 8 - k)
            << QPointF(8 + r, 8 + k) << QPointF(8 + k, 8 + r) << QPointF(8 - k, 8 + r)
            << QPointF(8 - r, 8 + k) << QPointF(8 - r, 8 - k);
    p.drawPolygon(octagon);
    p.setPen(pen(Qt::white, 2.0));
    p.drawLine(QPointF(5, 8), QPointF(11, 8));
}

void drawErase(QPainter &p)
{
    p.save();
    p.translate(8, 8);
    p.rotate(-40);
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(-6.5, -3, 7, 6), 1, 1);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(0.5, -3, 5.5, 6), 1, 1);
    p.restore();
    p.setPen(pen(kInk, 1.0));
    p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
}

void drawConnect(QPainter &p)
{
    // A bolt: the chip answers.
    QPolygonF bolt;
    bolt << QPointF(9.5, 0.8) << QPointF(3.2, 9) << QPointF(7.6, 9) << QPointF(6.3, 15.2)
         << QPointF(12.8, 6.6) << QPointF(8.4, 6.6);
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kAmber);
    p.drawPolygon(bolt);
}

void drawExit(QPainter &p)
{
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2, 1.5, 7, 13));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(7.2, 8), 0.7, 0.7);
    drawArrow(p, QPointF(9, 8), QPointF(15, 8), kRed);
}

void drawHelp(QPainter &p)
{
    p.setPen(pen(kBlue.darker(130), 1.0));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    QPainterPath mark;
    mark.moveTo(5.6, 6.2);
    mark.cubicTo(5.6, 3.2, 10.6, 3.2, 10.6, 6.0);
    mark.cubicTo(10.6, 7.8, 8.0, 7.8, 8.0, 9.8);
    p.setPen(pen(Qt::white, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12.4), 1.1, 1.1);
}

using Painter = void (*)(QPainter &);

struct GlyphPainter
{
    Glyph glyph;
    Painter paint;
};

constexpr GlyphPainter kPainters[] = {
    {Glyph::Write, drawWrite},   {Glyph::Read, drawRead},   {Glyph::Compare, drawCompare},
    {Glyph::Cancel, drawCancel}, {Glyph::Erase, drawErase}, {Glyph::Connect, drawConnect},
    {Glyph::Exit, drawExit},     {Glyph::Help, drawHelp},
};

// The application's own picture: a chip taking a bolt.
void drawApplication(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    drawChip(p, QRectF(3, 9, 10, 4));
    p.save();
    p.translate(4.5, 0.6);
    p.scale(0.5, 0.5);
    drawConnect(p);
    p.restore();
}

QPixmap render(Painter paint, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    paint(p);
    return pixmap;
}

QIcon iconOf(Painter paint, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes)
        icon.addPixmap(render(paint, size));
    return icon;
}

} // namespace

QIcon glyphIcon(Glyph glyph)
{
    for (const GlyphPainter &painter : kPainters)
        if (painter.glyph == glyph)
            return iconOf(painter.paint, {16, 24, 32});
    return {};
}

QIcon applicationIcon()
{
    return iconOf(drawApplication, {16, 32, 48, 64, 128, 256});
}
