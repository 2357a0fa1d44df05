#pragma once

#include "board/game_state.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>

class MainWindowState;
class QLabel;
class RecordCount;
struct RecordVerdict;
class QPushButton;

// The congratulation window that ends a won game: shows the seconds, the
// moves and the level of the game it is given, and how the game stands
// against the records once their count lands. It decides nothing about
// records or keeping, and keeps no state of its own.
class FrmComplete : public QDialog {
    Q_OBJECT
public:
    // Inner area in twips.
    static constexpr int InnerWidth = 5985;
    static constexpr int InnerHeight = 5475;

    // count: the game's count in the records, when it counts.
    FrmComplete(MainWindowState &main, const GameState &won, RecordCount *count = nullptr);

    QLabel *lblTime = nullptr;
    QLabel *lblClicks = nullptr;
    QLabel *lblLevel = nullptr;
    // How this game stands against the records of its picture and level.
    QLabel *lblRecord = nullptr;
    QPushButton *cmdExit = nullptr;

    // The caption of a level.
    static QString LevelCaption(Level level);
    // The records line for a game's verdict: the first record, a new one,
    // or the best seconds and fewest moves it did not beat.
    static QString RecordCaption(const RecordVerdict &verdict);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void Form_Activate();
    void cmdExit_Click();
    const QPixmap &background();

    MainWindowState &main_;
    GameState won_;
    QPointer<RecordCount> count_;
    QPixmap background_;
    bool activated_ = false;
};
