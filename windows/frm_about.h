#pragma once

#include "ui/click_tracker.h"

#include <QDialog>

#include <array>

class MainWindowState;
class QFrame;
class QLabel;
class QPushButton;

// The about window: banner, version, the maker's link. Shown modally over
// the main window; only its button (or Enter) closes it.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(MainWindowState &main);

    // The web address shown on the link: the host of the maker's page.
    static QString WebSiteText();

    // --- controls ---
    QLabel *PicSplash = nullptr;
    QLabel *lblWebSite = nullptr;
    std::array<QLabel *, 8> LBL{}; // elements 1 and 7 exist
    QFrame *Line1 = nullptr;
    QWidget *Picture1 = nullptr;
    QPushButton *cmdOK = nullptr;
    QLabel *lblVersion = nullptr;

    // --- event handlers ---
    void lblWebSite_Click();
    void cmdOK_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void Form_Load();
    void setLinkUnderlined(bool on);

    MainWindowState &main_;
    ClickTracker linkClicks_{ClickTracker::OtherButtonPress::Ignored};
};
