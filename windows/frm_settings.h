#pragma once

#include "ui/click_tracker.h"

#include <QDialog>
#include <QTimer>

class MainWindowState;
struct GameLevel;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

// The settings dialog: reopening, tile borders, sound, transparency, level.
// Shown modally over the main window; it reads the store when it is built
// and writes it only when the player saves, so every showing starts afresh.
class FrmSettings : public QDialog {
    Q_OBJECT
public:
    explicit FrmSettings(MainWindowState &main);

    // --- controls ---
    QFrame *S2 = nullptr;
    QLabel *lblChk1 = nullptr;
    QCheckBox *chkOpenLastImg = nullptr;
    QLabel *lblChk2 = nullptr;
    QCheckBox *chkPuzzleBorder = nullptr;
    QLabel *lblChk3 = nullptr;
    QCheckBox *chkTrans = nullptr;
    // Sound on or off, beside the tile-border box.
    QLabel *lblChk4 = nullptr;
    QCheckBox *chkPlaySound = nullptr;
    QScrollBar *ScrollTrans = nullptr;
    QLabel *lblScrollVal = nullptr;
    QFrame *Shape1 = nullptr;
    QLabel *lblDefText = nullptr;
    QRadioButton *OptEasy = nullptr;
    QRadioButton *OptNormal = nullptr;
    QRadioButton *OptHard = nullptr;
    QPushButton *CmdBack = nullptr;
    QPushButton *cmdOK = nullptr;
    QTimer TimerHotKey; // Escape polling, 100 ms

    // --- event handlers ---
    void cmdOK_Click();
    void CmdBack_Click();
    void TimerHotKey_Timer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void Form_Load();
    void chkTrans_Click();
    void ScrollTrans_Change();
    void setScrollValText(const QString &text);
    static void toggle(QCheckBox *box);
    QRadioButton *levelOption(const GameLevel &level) const;

    MainWindowState &main_;
    ClickTracker clicks_{ClickTracker::OtherButtonPress::Ignored};
};
