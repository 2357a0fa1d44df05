#include "windows/frm_settings.h"

#include "board/level.h"
#include "board/twips.h"
#include "platform/platform.h"
#include "settings/setting_text.h"
#include "settings/settings_store.h"
#include "ui/fonts.h"
#include "window_effects/window_effects.h"
#include "windows/caption_label.h"
#include "windows/main_window_state.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace {

const QColor BackColour(251, 251, 251);
const QColor GroupLineColour(230, 230, 230);

// A flat one-pixel rectangle that groups controls; it takes no input.
class GroupLine : public QFrame {
public:
    explicit GroupLine(QWidget *parent) : QFrame(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(GroupLineColour, 0));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

void place(QWidget *control, double left, double top, double width, double height)
{
    control->setGeometry(twips::toPixelRect(left, top, width, height));
}

QString setting(const char *key)
{
    return ReadSetting(QString::fromLatin1(key));
}

void store(const char *key, const QString &text)
{
    WriteSetting(QString::fromLatin1(key), text);
}

QString flag(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

FrmSettings::FrmSettings(MainWindowState &main) : QDialog(&main.mainWindow()), main_(main)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Settings"));
    setFont(TahomaFont(8.25));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, BackColour);
    setPalette(palette);
    setAutoFillBackground(true);
    setFixedSize(twips::toPixels(4830), twips::toPixels(3870));
    platform().setCaptionButtons(this, Platform::CaptionButtons::CloseOnly);

    createControls();

    TimerHotKey.setInterval(100);
    connect(&TimerHotKey, &QTimer::timeout, this, &FrmSettings::TimerHotKey_Timer);
    // An Escape pressed before this window existed (to leave a file dialog,
    // say) must not close it at its first tick: forget presses made so far.
    platform().asyncKeyState(Platform::KeyEscape);
    platform().addKeyPoller(this, {Platform::KeyEscape});
    TimerHotKey.start();

    Form_Load();
}

void FrmSettings::createControls()
{
    // Created in tab order: the boxes from the top, the slider, the level,
    // then the buttons. Right-to-left reading: each box sits right of its
    // label.
    S2 = new GroupLine(this);
    place(S2, 120, 240, 4575, 1455);
    Shape1 = new GroupLine(this);
    place(Shape1, 120, 1920, 4575, 1215);

    auto makeLabel = [this](const QString &text, double left, double top, double width) {
        QLabel *label = new CaptionLabel(text, this);
        place(label, left, top, width, 255);
        return label;
    };
    auto makeBox = [this](double top, double left = 4320) {
        auto *box = new QCheckBox(this);
        box->setChecked(true);
        place(box, left, top, 200, 200);
        return box;
    };

    chkOpenLastImg = makeBox(480);
    lblChk1 = makeLabel(QStringLiteral("فراخوانى آخرين تصوير هنگام شروع بازى"), 1320, 480, 2895);
    chkPuzzleBorder = makeBox(840);
    lblChk2 = makeLabel(QStringLiteral("فعال بودن کادر قطعات پازل"), 2400, 840, 1815);
    // The row's free left half, the slider's column below it.
    chkPlaySound = makeBox(840, 1680);
    lblChk4 = makeLabel(QStringLiteral("پخش صدا"), 360, 840, 1215);
    chkTrans = makeBox(1200);
    lblChk3 = makeLabel(QStringLiteral("شفافيت پنجرهها"), 3000, 1200, 1215);

    ScrollTrans = new QScrollBar(Qt::Horizontal, this);
    ScrollTrans->setRange(10, 255);
    ScrollTrans->setSingleStep(10);
    ScrollTrans->setPageStep(20);
    ScrollTrans->setValue(10);
    // Dragging the thumb commits its value only on release.
    ScrollTrans->setTracking(false);
    place(ScrollTrans, 360, 1200, 1095, 225);

    lblScrollVal = new QLabel(QStringLiteral("250"), this);
    place(lblScrollVal, 1590, 1200, 270, 195);

    lblDefText = makeLabel(QStringLiteral(":سطح بازى"), 3480, 2160, 975);
    OptEasy = new QRadioButton(QStringLiteral(" Easy"), this);
    place(OptEasy, 285, 2160, 1215, 255);
    OptEasy->setChecked(true);
    OptNormal = new QRadioButton(QStringLiteral(" Normal"), this);
    place(OptNormal, 285, 2400, 1215, 255);
    OptHard = new QRadioButton(QStringLiteral(" Hard"), this);
    place(OptHard, 285, 2640, 1215, 255);

    cmdOK = new QPushButton(QStringLiteral("ذخيره"), this);
    place(cmdOK, 3600, 3360, 1125, 370);
    cmdOK->setDefault(true);
    CmdBack = new QPushButton(QStringLiteral("بازگشت"), this);
    place(CmdBack, 2540, 3360, 1005, 370);

    // A box changed in code runs the same handler as a click on it.
    connect(chkTrans, &QCheckBox::toggled, this, &FrmSettings::chkTrans_Click);
    connect(ScrollTrans, &QScrollBar::valueChanged, this, &FrmSettings::ScrollTrans_Change);
    connect(cmdOK, &QPushButton::clicked, this, &FrmSettings::cmdOK_Click);
    connect(CmdBack, &QPushButton::clicked, this, &FrmSettings::CmdBack_Click);

    for (QWidget *clickable :
         {static_cast<QWidget *>(cmdOK), static_cast<QWidget *>(CmdBack), static_cast<QWidget *>(lblChk1),
          static_cast<QWidget *>(lblChk2), static_cast<QWidget *>(lblChk3), static_cast<QWidget *>(lblChk4)}) {
        clickable->setMouseTracking(true);
        clickable->installEventFilter(this);
    }
}

void FrmSettings::Form_Load()
{
    using namespace SettingKey;
    setWindowIcon(main_.mainWindow().windowIcon());

    const QString transValue = setting(TransValue);
    qint16 alpha = 0;
    const bool alphaKnown = SettingToInt16(transValue, &alpha);

    // A "Trans" that is not a number gives no answer, and the window then
    // behaves as if transparency were on: translucent, its box left checked.
    if (!ApplyStoredTransparency(this, UnreadableTransparency::SkipFailingStep))
        chkTrans->setChecked(false);

    // Out of the slider's range the thumb goes to the nearer end; the label
    // below still shows, and a save keeps, the stored text.
    if (alphaKnown)
        ScrollTrans->setValue(alpha);
    setScrollValText(transValue);

    chkOpenLastImg->setChecked(setting(OpenLastImage) == QLatin1String("1"));
    chkPuzzleBorder->setChecked(setting(PuzzleBorder) == QLatin1String("1"));
    chkPlaySound->setChecked(setting(PlaySound) == QLatin1String("1"));

    if (const GameLevel *level = LevelNamed(setting(SettingKey::Level)))
        levelOption(*level)->setChecked(true);
}

void FrmSettings::cmdOK_Click()
{
    using namespace SettingKey;
    store(Installed, QStringLiteral("1"));
    store(Trans, flag(chkTrans));
    store(TransValue, lblScrollVal->text());
    store(PuzzleBorder, flag(chkPuzzleBorder));
    store(OpenLastImage, flag(chkOpenLastImg));
    store(PlaySound, flag(chkPlaySound));

    // Each change of the level lays the board out with the border choice
    // just stored. A level reached in one step that is already in play
    // changes nothing, so the board is laid out by hand: every save shows
    // the new borders at once, whatever the level. Normal passes through
    // Easy, so the level always changes on the way.
    for (const GameLevel &level : GameLevels) {
        if (!levelOption(level)->isChecked())
            continue;
        const std::vector<::Level> steps = level.layoutSteps();
        if (steps.size() == 1 && main_.level() == steps.front())
            main_.LayOutBoard();
        for (const ::Level step : steps)
            main_.setLevel(step);
        store(SettingKey::Level, level.nameText());
    }
    accept();
}

QRadioButton *FrmSettings::levelOption(const GameLevel &level) const
{
    return level.lastTile == 8 ? OptEasy : level.lastTile == 15 ? OptNormal : OptHard;
}

void FrmSettings::CmdBack_Click()
{
    reject();
}

void FrmSettings::TimerHotKey_Timer()
{
    if (platform().asyncKeyState(Platform::KeyEscape) != 0)
        reject();
}

void FrmSettings::chkTrans_Click()
{
    const bool on = chkTrans->isChecked();
    ScrollTrans->setEnabled(on);
    lblScrollVal->setEnabled(on);
}

void FrmSettings::ScrollTrans_Change()
{
    setScrollValText(QString::number(ScrollTrans->value()));
}

void FrmSettings::setScrollValText(const QString &text)
{
    lblScrollVal->setText(text);
    lblScrollVal->adjustSize();
}

void FrmSettings::toggle(QCheckBox *box)
{
    box->setChecked(!box->isChecked());
}

bool FrmSettings::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseMove: platform().setHandCursor(control); break;
    case QEvent::MouseButtonPress:
        platform().setHandCursor(control);
        clicks_.press(control, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        // The buttons click themselves; only the labels act here.
        if (!clicks_.release(control, static_cast<QMouseEvent *>(event)))
            break;
        if (control == lblChk1)
            toggle(chkOpenLastImg);
        else if (control == lblChk2)
            toggle(chkPuzzleBorder);
        else if (control == lblChk3)
            toggle(chkTrans);
        else if (control == lblChk4)
            toggle(chkPlaySound);
        break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmSettings::keyPressEvent(QKeyEvent *event)
{
    // Escape is the timer's to act on, within its next tick.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
