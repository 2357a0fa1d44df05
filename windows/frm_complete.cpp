#include "windows/frm_complete.h"

#include "board/level.h"
#include "board/records.h"
#include "board/twips.h"
#include "platform/platform.h"
#include "records/game_keeper.h"
#include "ui/builtin_pictures.h"
#include "ui/fonts.h"
#include "window_effects/window_effects.h"
#include "windows/main_window_state.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel *resultLabel(QWidget *parent, const QRect &place)
{
    auto *label = new QLabel(parent);
    label->setGeometry(place);
    label->setFont(TahomaFont(12));
    // Right-aligned on screen whichever way the text runs: the Persian
    // level name must end by the caption's colon like the numbers do.
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // Transparent, so the background picture shows around the text.
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    label->setPalette(palette);
    return label;
}

} // namespace

FrmComplete::FrmComplete(MainWindowState &main, const GameState &won, RecordCount *count)
    : QDialog(nullptr), main_(main), won_(won), count_(count)
{
    // A fixed frame whose caption carries only the icon and the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Congratulation!"));
    setFixedSize(twips::toPixels(InnerWidth), twips::toPixels(InnerHeight));
    platform().setCaptionButtons(this, Platform::CaptionButtons::CloseOnly);
    setModal(true);

    lblTime = resultLabel(this, twips::toPixelRect(1560, 1980, 1875, 315));
    lblClicks = resultLabel(this, twips::toPixelRect(1320, 2580, 2130, 315));
    lblLevel = resultLabel(this, twips::toPixelRect(1320, 3120, 2130, 315));
    lblLevel->setText(EasyLevel.captionText());
    // Under the level, in the free band above the button.
    lblRecord = resultLabel(this, twips::toPixelRect(170, 3660, 3280, 315));

    cmdExit = new QPushButton(QStringLiteral("بـازگـشـت"), this);
    cmdExit->setGeometry(twips::toPixelRect(170, 4680, 5655, 615));
    cmdExit->setFont(TahomaFont(9));
    cmdExit->setDefault(true);
    cmdExit->setMouseTracking(true);
    cmdExit->installEventFilter(this);
    connect(cmdExit, &QPushButton::clicked, this, &FrmComplete::cmdExit_Click);

    // The screen the game is on, where the player looks.
    const QRect screen = platform().screenGeometry(&main_.mainWindow());
    move(screen.center() - QPoint(width() / 2, height() / 2));

    Form_Load();
}

QString FrmComplete::LevelCaption(Level level)
{
    for (const GameLevel &known : GameLevels)
        if (known.level() == level)
            return known.captionText();
    return EasyLevel.captionText();
}

void FrmComplete::Form_Load()
{
    setWindowIcon(main_.mainWindow().windowIcon());
    // A value the game never writes leaves the window opaque.
    ApplyStoredTransparency(this, UnreadableTransparency::StayOpaque);
    // The level of the game won, whatever the settings have said since.
    lblLevel->setText(LevelCaption(won_.level));
}

void FrmComplete::Form_Activate()
{
    lblTime->setText(QString::number(won_.seconds) + QStringLiteral(" Sec."));
    lblClicks->setText(QString::number(won_.moves));
    // The records file may lie on a mount that answers late or never: the
    // window shows at once, and its records line fills in when known.
    if (count_)
        count_->whenLanded(
            lblRecord, [label = lblRecord](const RecordVerdict &verdict) { label->setText(RecordCaption(verdict)); });
}

QString FrmComplete::RecordCaption(const RecordVerdict &verdict)
{
    if (!verdict.counted)
        return QString();
    if (verdict.first())
        return QStringLiteral("نخستین رکورد");
    if (verdict.newRecord())
        return QStringLiteral("رکورد تازه!");
    // The digits as the seconds and moves above show theirs.
    return QStringLiteral("بهترین: %1 ثانیه، %2 حرکت").arg(verdict.before->seconds).arg(verdict.before->moves);
}

void FrmComplete::cmdExit_Click()
{
    close();
}

void FrmComplete::showEvent(QShowEvent *event)
{
    StackOverMainWindow(*this, main_);
    QDialog::showEvent(event);
    // Showing is what makes this window active. The results are taken then,
    // once: not every window system activates a new window by itself, and a
    // later return to this window (from another program, say) must not stop
    // the clock of a game started from the keyboard meanwhile.
    activateWindow();
    if (!event->spontaneous() && !activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void FrmComplete::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(QPointF(0, 0), background());
}

const QPixmap &FrmComplete::background()
{
    const bool sharp = devicePixelRatioF() > 1;
    if (background_.isNull() || (background_.devicePixelRatio() > 1) != sharp) {
        background_ = BuiltInPixmap(QStringLiteral("complete-bg.png"), devicePixelRatioF());
    }
    return background_;
}

void FrmComplete::keyPressEvent(QKeyEvent *event)
{
    // The window has no cancel button: Escape does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool FrmComplete::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cmdExit && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress))
        platform().setHandCursor(cmdExit);
    return QDialog::eventFilter(watched, event);
}
