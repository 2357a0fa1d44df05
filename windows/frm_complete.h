#pragma once

#include <QDialog>
#include <QPixmap>

class MainWindowState;
class QLabel;
struct RecordVerdict;
class QPushButton;

// The congratulation window that ends a won game: stops the game clock and
// shows the seconds, the moves and the level, all read from the main window
// and the settings store as it opens. It keeps no state of its own.
class FrmComplete : public QDialog {
    Q_OBJECT
public:
    // Inner area in twips.
    static constexpr int InnerWidth = 5985;
    static constexpr int InnerHeight = 5475;

    explicit FrmComplete(MainWindowState &main);

    QLabel *lblTime = nullptr;
    QLabel *lblClicks = nullptr;
    QLabel *lblLevel = nullptr;
    // How this game stands against the records of its picture and level.
    QLabel *lblRecord = nullptr;
    QPushButton *cmdExit = nullptr;

    // The level caption for a stored "Level" value.
    static QString LevelCaption(const QString &storedLevel);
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
    void countWonGame();
    void cmdExit_Click();
    const QPixmap &background();

    MainWindowState &main_;
    QPixmap background_;
    bool activated_ = false;
};
