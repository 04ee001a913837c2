#include "main_window/Frm_Velka.h"

#include "core/Global_Log.h"
#include "core/Program_Info.h"
#include "core/regular_file.h"
#include "main_window/Form_Style.h"
#include "platform/paths.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// The bounds of the custom files: a few lines of contact text, a picture.
constexpr qint64 kSplashTextMaxBytes = qint64(64) << 10;
constexpr qsizetype kSplashLineMaxBytes = 4096;
constexpr qint64 kSplashPictureMaxBytes = qint64(64) << 20;

// A custom file under the install root, read as every settings file is.
bool readCustomFile(const QString& relative, qint64 maxBytes, QByteArray& bytes)
{
    const QString path = platform::rootPath(relative);
    QString why;
    file_refusal refusal = file_refusal::none;
    if (ReadRegularFile(path, maxBytes, bytes, &why, &refusal))
        return true;
    if (refusal != file_refusal::missing)
        WriteLog(QStringLiteral("A propos : fichier passé : ") + LogOutsideText(why));
    return false;
}

} // namespace

Frm_Velka::Frm_Velka(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setScaledContents(true);
    Image1->setFixedSize(360, 120);
    Txt_Contact = new QPlainTextEdit(this);
    Txt_Contact->setReadOnly(true);
    Txt_Contact->setFrameShape(QFrame::NoFrame);
    Txt_Contact->setStyleSheet(QStringLiteral("background: transparent;"));
    Cmd_Ok = new QPushButton(QStringLiteral("OK"), this);
    Cmd_Ok->setDefault(true);
    connect(Cmd_Ok, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(Image1);
    layout->addWidget(Txt_Contact);
    layout->addWidget(Cmd_Ok, 0, Qt::AlignHCenter);

    ApplyFormStyle(this);
    setWindowTitle(ProgramTitle());
    QString text = ProgramTitle() + QStringLiteral(" v ") + ProgramVersionText() + QStringLiteral("\r\n\r\n");
    // The custom texts and picture are optional: a missing file ends here
    // quietly; one that cannot be taken (a pipe, a device, a folder, a file
    // larger than it can be) is passed over with a log line, never waited on.
    QByteArray bytes;
    if (readCustomFile(QStringLiteral("custom/splash.txt"), kSplashTextMaxBytes, bytes)) {
        for (const QString& l : SplitTextLines(bytes, kSplashLineMaxBytes))
            text += l + QStringLiteral("\r\n");
        QPixmap picture;
        if (readCustomFile(QStringLiteral("custom/splash.bmp"), kSplashPictureMaxBytes, bytes)
            && picture.loadFromData(bytes))
            Image1->setPixmap(picture);
    }
    Txt_Contact->setPlainText(text);
    // The window is as large as its content: the picture when there is one,
    // the text box as large as its lines (the font's metrics).
    Image1->setVisible(!Image1->pixmap().isNull());
    const QFontMetrics fm(Txt_Contact->font());
    QStringList shown = text.split(QStringLiteral("\r\n"));
    while (!shown.isEmpty() && shown.constLast().isEmpty())
        shown.removeLast();
    // Wide enough for the title bar to show the program's name.
    int width = 32 * fm.averageCharWidth();
    for (const QString& l : shown)
        width = std::max(width, fm.horizontalAdvance(l));
    const int margin = 2 * static_cast<int>(std::ceil(Txt_Contact->document()->documentMargin())) + 2 * Txt_Contact->frameWidth();
    Txt_Contact->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Txt_Contact->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Txt_Contact->setFixedSize(width + margin + fm.averageCharWidth(),
                              static_cast<int>(shown.size()) * fm.lineSpacing() + margin + fm.descent());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

} // namespace tessaly
