// Draws the wiring picture shown by the "Esquema" window: the serial connector, the MAX232
// level converter and an AT89S target with its crystal and reset switch. Usage:
//   wiring_picture esquema.jpg
// The top-left corner stays empty: the window puts its three-line note there.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 581;
constexpr int kPinLength = 18;
constexpr int kJpegQuality = 95;

// The three signal rows, shared by the connector, the converter and the target.
constexpr int kRowSck = 340;
constexpr int kRowMiso = 400;
constexpr int kRowMosi = 430;

const QColor kInk(0, 0, 0);
const QColor kSignal(0, 0, 170);
const QColor kNote(120, 0, 0);

enum class Side { Left, Right, Top, Bottom };

class Sheet
{
public:
    explicit Sheet(QImage &image) : p_(&image)
    {
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        pen(kInk, 2);
    }

    void pen(const QColor &color, qreal width) { p_.setPen(QPen(color, width)); }
    void font(int pixels, bool bold = false)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(pixels);
        f.setBold(bold);
        p_.setFont(f);
    }
    void line(int x1, int y1, int x2, int y2) { p_.drawLine(x1, y1, x2, y2); }
    void box(int x, int y, int w, int h) { p_.drawRect(x, y, w, h); }
    void dot(int x, int y)
    {
        p_.save();
        p_.setBrush(p_.pen().color());
        p_.drawEllipse(QPoint(x, y), 4, 4);
        p_.restore();
    }
    void text(int x, int y, const QString &s, Qt::Alignment align = Qt::AlignLeft)
    {
        const QRect r(x - (align & Qt::AlignRight     ? 400
                           : align & Qt::AlignHCenter ? 200
                                                      : 0),
                      y - 10, 400, 20);
        p_.drawText(r, int(align | Qt::AlignVCenter), s);
    }

    // A pin leaving a chip's outline at (x, y): its number outside, its name inside.
    QPoint pin(int x, int y, Side side, int number, const QString &name)
    {
        pen(kInk, 2);
        font(11);
        QPoint end(x, y);
        switch (side) {
        case Side::Left:
            end.rx() -= kPinLength;
            line(x, y, end.x(), y);
            text(x - 3, y - 9, QString::number(number), Qt::AlignRight);
            text(x + 5, y, name);
            break;
        case Side::Right:
            end.rx() += kPinLength;
            line(x, y, end.x(), y);
            text(x + 3, y - 9, QString::number(number));
            text(x - 5, y, name, Qt::AlignRight);
            break;
        case Side::Top:
            end.ry() -= kPinLength;
            line(x, y, x, end.y());
            text(x + 4, y - 10, QString::number(number));
            text(x, y + 12, name, Qt::AlignHCenter);
            break;
        case Side::Bottom:
            end.ry() += kPinLength;
            line(x, y, x, end.y());
            text(x + 4, y + 10, QString::number(number));
            text(x, y - 12, name, Qt::AlignHCenter);
            break;
        }
        return end;
    }

    // A capacitor across the points, plates across the middle of the lead.
    void capacitor(QPoint a, QPoint b, const QString &label, const QString &value)
    {
        pen(kInk, 2);
        const bool vertical = a.x() == b.x();
        const QPoint mid = (a + b) / 2;
        const int gap = 4, plate = 11;
        if (vertical) {
            const int ya = std::min(a.y(), b.y()), yb = std::max(a.y(), b.y());
            line(a.x(), ya, a.x(), mid.y() - gap);
            line(a.x(), mid.y() + gap, a.x(), yb);
            pen(kInk, 3);
            line(mid.x() - plate, mid.y() - gap, mid.x() + plate, mid.y() - gap);
            line(mid.x() - plate, mid.y() + gap, mid.x() + plate, mid.y() + gap);
            pen(kInk, 2);
            font(11);
            text(mid.x() + plate + 3, mid.y() - 7, label);
            text(mid.x() + plate + 3, mid.y() + 7, value);
        } else {
            const int xa = std::min(a.x(), b.x()), xb = std::max(a.x(), b.x());
            line(xa, a.y(), mid.x() - gap, a.y());
            line(mid.x() + gap, a.y(), xb, a.y());
            pen(kInk, 3);
            line(mid.x() - gap, mid.y() - plate, mid.x() - gap, mid.y() + plate);
            line(mid.x() + gap, mid.y() - plate, mid.x() + gap, mid.y() + plate);
            pen(kInk, 2);
            font(11);
            text(mid.x(), mid.y() - plate - 10, (label + QLatin1Char(' ') + value).trimmed(),
                 Qt::AlignHCenter);
        }
    }

    void ground(int x, int y)
    {
        pen(kInk, 2);
        line(x, y, x, y + 6);
        line(x - 10, y + 6, x + 10, y + 6);
        line(x - 6, y + 10, x + 6, y + 10);
        line(x - 2, y + 14, x + 2, y + 14);
    }

    void supply(int x, int y)
    {
        pen(kInk, 2);
        line(x, y, x, y - 6);
        line(x - 8, y - 6, x + 8, y - 6);
        font(11, true);
        text(x, y - 15, QStringLiteral("+5V"), Qt::AlignHCenter);
    }

    // A signal wire with an arrow head at its end, showing the way the signal goes.
    void signal(const QVector<QPoint> &points, const QString &name, int labelAt)
    {
        pen(kSignal, 2);
        for (int i = 1; i < points.size(); ++i)
            line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
        const QPoint tip = points.last();
        const int dir = points.last().x() > points[points.size() - 2].x() ? -1 : 1;
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(tip.x() + dir * 10, tip.y() - 5);
        head.lineTo(tip.x() + dir * 10, tip.y() + 5);
        head.closeSubpath();
        p_.fillPath(head, kSignal);
        font(12, true);
        text(labelAt, points[0].y() - 10, name, Qt::AlignHCenter);
    }

    QPainter &painter() { return p_; }

private:
    QPainter p_;
};

void drawConnector(Sheet &s)
{
    // Pins in the connector's own order, as its two rows alternate.
    struct Pin
    {
        const char *name;
        int number;
    };
    const Pin pins[] = {{"DCD", 1}, {"DSR", 6}, {"RXD", 2}, {"RTS", 7}, {"TXD", 3},
                        {"CTS", 8}, {"DTR", 4}, {"RI", 9},  {"GND", 5}};
    const int x = 40, top = 250, step = 30, right = 140;
    s.pen(kInk, 2);
    s.box(x, top - 20, right - x, step * 9 + 10);
    s.font(15, true);
    s.text((x + right) / 2, top + step * 9 + 8, QStringLiteral("DB9F"), Qt::AlignHCenter);
    s.font(10);
    s.text((x + right) / 2, top + step * 9 + 26, QStringLiteral("(fêmea, para o PC)"),
           Qt::AlignHCenter);
    for (int i = 0; i < 9; ++i) {
        const int y = top + 10 + i * step - 10;
        s.font(12);
        s.text(x + 8, y,
               QStringLiteral("%1 %2").arg(QLatin1String(pins[i].name)).arg(pins[i].number));
        s.pen(kInk, 2);
        s.painter().drawEllipse(QPoint(right - 12, y), 4, 4);
        if (pins[i].number == 5) {
            s.line(right - 8, y, right + 20, y);
            s.ground(right + 20, y);
        }
    }
}

void drawConverter(Sheet &s)
{
    const int x = 290, y = 265, w = 140, h = 240;
    s.pen(kInk, 2);
    s.box(x, y, w, h);
    s.font(15, true);
    s.text(x + w / 2, 370, QStringLiteral("MAX232"), Qt::AlignHCenter);
    s.font(13, true);
    s.text(x + w / 2, 386, QStringLiteral("U1"), Qt::AlignHCenter);

    // Charge-pump capacitors on top: C1 across 1-3, C2 across 4-5.
    const QPoint c1p = s.pin(x + 18, y, Side::Top, 1, QStringLiteral("C1+"));
    const QPoint c1m = s.pin(x + 52, y, Side::Top, 3, QStringLiteral("C1-"));
    const QPoint c2p = s.pin(x + 88, y, Side::Top, 4, QStringLiteral("C2+"));
    const QPoint c2m = s.pin(x + 122, y, Side::Top, 5, QStringLiteral("C2-"));
    s.pen(kInk, 2);
    s.line(c1p.x(), c1p.y(), c1p.x(), c1p.y() - 8);
    s.line(c1m.x(), c1m.y(), c1m.x(), c1m.y() - 8);
    s.capacitor(QPoint(c1p.x(), c1p.y() - 8), QPoint(c1m.x(), c1m.y() - 8), QStringLiteral("C1"),
                QStringLiteral("1µF"));
    s.line(c2p.x(), c2p.y(), c2p.x(), c2p.y() - 8);
    s.line(c2m.x(), c2m.y(), c2m.x(), c2m.y() - 8);
    s.capacitor(QPoint(c2p.x(), c2p.y() - 8), QPoint(c2m.x(), c2m.y() - 8), QStringLiteral("C2"),
                QStringLiteral("1µF"));

    // Supplies and the pump outputs at the bottom: C3 and C4 to ground.
    const QPoint vPlus = s.pin(x + 18, y + h, Side::Bottom, 2, QStringLiteral("V+"));
    const QPoint vMinus = s.pin(x + 62, y + h, Side::Bottom, 6, QStringLiteral("V-"));
    const QPoint gnd = s.pin(x + 100, y + h, Side::Bottom, 15, QStringLiteral("GND"));
    s.capacitor(vPlus, QPoint(vPlus.x(), vPlus.y() + 26), QStringLiteral("C3"), QString());
    s.ground(vPlus.x(), vPlus.y() + 26);
    s.capacitor(vMinus, QPoint(vMinus.x(), vMinus.y() + 26), QStringLiteral("C4"), QString());
    s.ground(vMinus.x(), vMinus.y() + 26);
    s.ground(gnd.x(), gnd.y());
    s.font(10);
    s.text(x - 70, y + h + 40, QStringLiteral("C1 a C4: 1µF"));
    const QPoint vcc = s.pin(x + w, y + 40, Side::Right, 16, QStringLiteral("VCC"));
    s.supply(vcc.x() + 12, vcc.y());
    s.line(vcc.x(), vcc.y(), vcc.x() + 12, vcc.y());

    // The RS-232 side on the left, the logic side on the right, one row per signal.
    s.pin(x, kRowSck, Side::Left, 13, QStringLiteral("R1IN"));
    s.pin(x, kRowMiso, Side::Left, 14, QStringLiteral("T1OUT"));
    s.pin(x, kRowMosi, Side::Left, 8, QStringLiteral("R2IN"));
    s.pin(x + w, kRowSck, Side::Right, 12, QStringLiteral("R1OUT"));
    s.pin(x + w, kRowMiso, Side::Right, 11, QStringLiteral("T1IN"));
    s.pin(x + w, kRowMosi, Side::Right, 9, QStringLiteral("R2OUT"));
}

void drawTarget(Sheet &s)
{
    const int x = 580, y = 265, w = 120, h = 275;
    s.pen(kInk, 2);
    s.box(x, y, w, h);
    s.font(15, true);
    s.text(x + w / 2, 305, QStringLiteral("AT89SXX"), Qt::AlignHCenter);
    s.font(13, true);
    s.text(x + w / 2, 322, QStringLiteral("U2"), Qt::AlignHCenter);

    const QPoint vcc = s.pin(x + 30, y, Side::Top, 40, QStringLiteral("VCC"));
    s.supply(vcc.x(), vcc.y());
    const QPoint ea = s.pin(x + 85, y, Side::Top, 31, QStringLiteral("EA"));
    s.supply(ea.x(), ea.y());
    const QPoint gnd = s.pin(x + 60, y + h, Side::Bottom, 20, QStringLiteral("GND"));
    s.ground(gnd.x(), gnd.y());

    s.pin(x, kRowSck, Side::Left, 8, QStringLiteral("P1.7"));
    s.pin(x, kRowMiso, Side::Left, 7, QStringLiteral("P1.6"));
    s.pin(x, kRowMosi, Side::Left, 6, QStringLiteral("P1.5"));

    // Crystal between XTAL2 and XTAL1, each side to ground through its capacitor.
    const QPoint x2 = s.pin(x, 475, Side::Left, 18, QStringLiteral("XTAL2"));
    const QPoint x1 = s.pin(x, 515, Side::Left, 19, QStringLiteral("XTAL1"));
    const int xc = 520;
    s.pen(kInk, 2);
    s.line(x2.x(), x2.y(), xc, x2.y());
    s.line(x1.x(), x1.y(), xc, x1.y());
    s.dot(xc, x2.y());
    s.dot(xc, x1.y());
    s.line(xc, x2.y(), xc, 485);
    s.line(xc, x1.y(), xc, 505);
    s.box(xc - 9, 488, 18, 14);
    s.line(xc - 11, 485, xc + 11, 485);
    s.line(xc - 11, 505, xc + 11, 505);
    s.font(11);
    s.text(xc + 16, 495, QStringLiteral("X1"));
    s.text(xc - 12, 495, QStringLiteral("12MHz"), Qt::AlignRight);
    const int x6 = 455;
    s.line(xc, x2.y(), x6, x2.y());
    s.capacitor(QPoint(x6, x2.y()), QPoint(x6, 560), QString(), QString());
    s.ground(x6, 560);
    s.font(11);
    s.text(x6 - 14, 520, QStringLiteral("C6"), Qt::AlignRight);
    s.text(x6 - 14, 535, QStringLiteral("33pF"), Qt::AlignRight);
    s.line(xc, x1.y(), xc, 540);
    s.capacitor(QPoint(xc, 540), QPoint(xc, 562), QString(), QString());
    s.ground(xc, 562);
    s.text(xc + 15, 544, QStringLiteral("C5"));
    s.text(xc + 15, 558, QStringLiteral("33pF"));

    // RST: held high through R1 for programming; SW1 pulls it to ground to run.
    const QPoint rst = s.pin(x + w, 400, Side::Right, 9, QStringLiteral("RST"));
    const int xr = 750;
    s.pen(kInk, 2);
    s.line(rst.x(), rst.y(), xr, rst.y());
    s.dot(xr, rst.y());
    s.line(xr, rst.y(), xr, 370);
    s.box(xr - 7, 310, 14, 60);
    s.line(xr, 310, xr, 290);
    s.supply(xr, 290);
    s.font(11);
    s.text(xr - 10, 330, QStringLiteral("R1"), Qt::AlignRight);
    s.text(xr - 10, 345, QStringLiteral("10k"), Qt::AlignRight);
    s.line(xr, rst.y(), xr, 440);
    s.dot(xr, 440);
    s.line(xr, 440, xr + 22, 470);
    s.dot(xr, 480);
    s.line(xr, 480, xr, 500);
    s.ground(xr, 500);
    s.text(xr - 10, 452, QStringLiteral("SW1"), Qt::AlignRight);
    s.font(10);
    s.text(788, 550, QStringLiteral("SW1 aberta: gravar"), Qt::AlignRight);
    s.text(788, 564, QStringLiteral("SW1 fechada: executar"), Qt::AlignRight);
}

void drawSignals(Sheet &s)
{
    const int db9 = 132, u1Left = 272, u1Right = 448, u2Left = 562;
    s.signal({{db9 - 4, kRowSck}, {u1Left, kRowSck}}, QStringLiteral("RTS"), 200);
    s.signal({{u1Left, kRowMiso}, {db9 - 4, kRowMiso}}, QStringLiteral("CTS"), 200);
    s.signal({{db9 - 4, kRowMosi}, {u1Left, kRowMosi}}, QStringLiteral("DTR"), 200);
    s.signal({{u1Right, kRowSck}, {u2Left, kRowSck}}, QStringLiteral("SCK"), 505);
    s.signal({{u2Left, kRowMiso}, {u1Right, kRowMiso}}, QStringLiteral("MISO"), 505);
    s.signal({{u1Right, kRowMosi}, {u2Left, kRowMosi}}, QStringLiteral("MOSI"), 505);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wiring_picture OUTPUT.jpg\n");
        return 2;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        Sheet sheet(image);
        drawConnector(sheet);
        drawConverter(sheet);
        drawTarget(sheet);
        drawSignals(sheet);
        sheet.font(11);
        sheet.pen(kNote, 1);
        sheet.font(12);
        sheet.text(380, 60, QStringLiteral("DTR (4) -> R2IN (8), R2OUT (9) -> MOSI P1.5 (6)"));
        sheet.text(380, 82, QStringLiteral("RTS (7) -> R1IN (13), R1OUT (12) -> SCK P1.7 (8)"));
        sheet.text(380, 104, QStringLiteral("MISO P1.6 (7) -> T1IN (11), T1OUT (14) -> CTS (8)"));
        sheet.text(380, 126, QStringLiteral("GND (5) do DB9F no terra do circuito"));
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "JPEG", kJpegQuality)) {
        std::fprintf(stderr, "wiring_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
