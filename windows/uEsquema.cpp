#include "uEsquema.h"

#include "DesignScale.h"
#include "JpegImage.h"
#include "UAjuda.h"
#include "WindowRole.h"
#include "resources/StringTable.h"

#include <QFile>
#include <QLabel>

namespace {

constexpr int kClientWidth = 797;
constexpr int kClientHeight = 581;
const QRect kNoteRect(8, 24, 329, 185);
constexpr int kNotePointSize = 10;

} // namespace

// Resources of a static library are registered by hand, outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(wiring);
}

QImage TForm3::picture()
{
    initResources();
    QFile file(QStringLiteral(":/wiring/esquema.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeJpeg(file.readAll());
}

TForm3::TForm3(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    installWindowRoles();
    setObjectName(QStringLiteral("Form3"));
    // A larger font DPI grows the window and its picture alike, so the note stays in its corner.
    const qreal scale = designScale(this);
    setFixedSize(scaled(kClientWidth, this), scaled(kClientHeight, this));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    QPixmap pixmap = QPixmap::fromImage(picture());
    if (scale > 1.0)
        pixmap =
            pixmap.scaled(pixmap.size() * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image1_->setPixmap(pixmap);
    image1_->setGeometry(QRect(QPoint(0, 0), pixmap.size()));

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setGeometry(scaled(kNoteRect.x(), this), scaled(kNoteRect.y(), this),
                         scaled(kNoteRect.width(), this), scaled(kNoteRect.height(), this));
    label1_->setAutoFillBackground(true);
    QPalette note = label1_->palette();
    note.setColor(QPalette::Window, Qt::white);
    note.setColor(QPalette::WindowText, Qt::black);
    label1_->setPalette(note);
    QFont font = label1_->font();
    font.setPointSize(kNotePointSize);
    label1_->setFont(font);
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FormCreate();
}

void TForm3::FormCreate()
{
    setWindowTitle(str(S::WiringCaption));
    label1_->setText(str(S::WiringNote).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    image1_->setAccessibleName(str(S::WiringPicture));
}

void TForm3::showWindow()
{
    bringForward(this);
}
