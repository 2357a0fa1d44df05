#include "windows/frm_about.h"

#include "board/twips.h"
#include "platform/platform.h"
#include "ui/builtin_pictures.h"
#include "ui/fonts.h"
#include "ui/open_link.h"
#include "window_effects/window_effects.h"
#include "windows/caption_label.h"
#include "windows/main_window_state.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace {

const QColor BackColour(0xFA, 0xFA, 0xFA);
const QColor LinkColour(0x1B, 0x77, 0xC2);
const QColor TextColour(0x24, 0x24, 0x24);
const QColor VersionColour(0x80, 0x80, 0x80);
const QColor LineColour(0xEB, 0xEB, 0xEB);

void place(QWidget *control, double left, double top, double width, double height)
{
    control->setGeometry(twips::toPixelRect(left, top, width, height));
}

void colour(QWidget *control, QPalette::ColorRole role, const QColor &c)
{
    QPalette palette = control->palette();
    palette.setColor(role, c);
    control->setPalette(palette);
}

// A picture box that shows its picture as it is, enabled or not: the
// banner takes no input, yet must not be drawn greyed.
class PictureBox : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, pixmap());
    }
};

// The maker's site in full web form: scheme and host, no path or query.
QString WebSiteAddress()
{
    return QUrl(MainWindowState::MakerPageAddress)
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

} // namespace

FrmAbout::FrmAbout(MainWindowState &main) : QDialog(&main.mainWindow()), main_(main)
{
    // No caption buttons at all: the window's own button closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("About"));
    setFont(TahomaFont(8.25));
    colour(this, QPalette::Window, BackColour);
    setAutoFillBackground(true);
    setFixedSize(twips::toPixels(5760), twips::toPixels(3600));
    platform().setCaptionButtons(this, Platform::CaptionButtons::None);
    setMouseTracking(true);

    createControls();
    Form_Load();
}

QString FrmAbout::WebSiteText()
{
    return QUrl(MainWindowState::MakerPageAddress).host();
}

void FrmAbout::createControls()
{
    PicSplash = new PictureBox(this);
    PicSplash->setPixmap(BuiltInPixmap(QStringLiteral("about-banner.png"), devicePixelRatioF()));
    PicSplash->move(0, twips::toPixels(240));
    PicSplash->adjustSize();
    PicSplash->setEnabled(false);
    // Like any disabled control, the pointer over it counts as over the
    // window itself.
    PicSplash->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblWebSite = new QLabel(WebSiteText(), this);
    lblWebSite->setToolTip(WebSiteAddress());
    colour(lblWebSite, QPalette::WindowText, LinkColour);
    lblWebSite->move(twips::toPixels(2880), twips::toPixels(2040));
    lblWebSite->adjustSize();
    lblWebSite->setMouseTracking(true);
    lblWebSite->installEventFilter(this);

    auto makeLabel = [this](const QString &text, double left, double top, double width) {
        QLabel *label = new CaptionLabel(text, this);
        colour(label, QPalette::WindowText, TextColour);
        place(label, left, top, width, 255);
        return label;
    };
    LBL[1] = makeLabel(QStringLiteral(":پايگاه اينترنتى"), 4425, 2040, 1095);
    LBL[7] = makeLabel(
        QStringLiteral("تمامى حقوق اين نرم‌افزار براى سازنده آن محفوظ است"),
        360, 2520, 5175);

    // The shipped font runs a little wider than the places were drawn for:
    // let the caption grow to the left, and keep the link clear of it.
    QLabel *caption = LBL[1];
    const int captionText = caption->fontMetrics().horizontalAdvance(caption->text());
    if (captionText > caption->width())
        caption->setGeometry(caption->geometry().adjusted(caption->width() - captionText, 0, 0, 0));
    const int gap = 3;
    if (lblWebSite->geometry().right() + gap >= caption->x())
        lblWebSite->move(caption->x() - gap - lblWebSite->width(), lblWebSite->y());

    Line1 = new QFrame(this);
    Line1->setAutoFillBackground(true);
    colour(Line1, QPalette::Window, LineColour);
    Line1->setGeometry(twips::toPixels(-120), twips::toPixels(3000), twips::toPixels(5800 + 120), 1);

    Picture1 = new QWidget(this);
    Picture1->setAutoFillBackground(true);
    colour(Picture1, QPalette::Window, Qt::white);
    place(Picture1, -120, 3015, 6255, 615);

    cmdOK = new QPushButton(QStringLiteral("بازگشت"), Picture1);
    place(cmdOK, 4545, 100, 1245, 370);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &FrmAbout::cmdOK_Click);

    lblVersion = new QLabel(Picture1);
    colour(lblVersion, QPalette::WindowText, VersionColour);
    place(lblVersion, 250, 200, 1020, 255);
}

void FrmAbout::Form_Load()
{
    lblVersion->setText(QStringLiteral("Version ") + QString::fromLatin1(MainWindowState::VersionText));
    setWindowIcon(main_.mainWindow().windowIcon());
    // A stored value the game never writes ("Trans" or "TransValue" not a
    // number, or out of 16 bits) leaves the window opaque.
    ApplyStoredTransparency(this, UnreadableTransparency::StayOpaque);
}

void FrmAbout::lblWebSite_Click()
{
    OpenLink(MainWindowState::MakerPageAddress);
}

void FrmAbout::cmdOK_Click()
{
    accept();
}

void FrmAbout::setLinkUnderlined(bool on)
{
    QFont font = lblWebSite->font();
    if (font.underline() == on)
        return;
    font.setUnderline(on);
    lblWebSite->setFont(font);
}

bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lblWebSite)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        platform().setHandCursor(lblWebSite);
        setLinkUnderlined(true);
        break;
    case QEvent::MouseButtonPress:
        platform().setHandCursor(lblWebSite);
        linkClicks_.press(lblWebSite, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        if (linkClicks_.release(lblWebSite, static_cast<QMouseEvent *>(event)))
            lblWebSite_Click();
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmAbout::mouseMoveEvent(QMouseEvent *event)
{
    // Only the window's own background takes the underline away; passing
    // over the neighbouring labels keeps it.
    if (!childAt(event->position().toPoint()))
        setLinkUnderlined(false);
    QDialog::mouseMoveEvent(event);
}

void FrmAbout::keyPressEvent(QKeyEvent *event)
{
    // The window has no close box, and only its button closes it: Escape
    // does nothing here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
