#pragma once

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class MainWindowState;

// The picture of the preview: stretched to whatever size it is given, and
// the handle by which the player drags the window about.
class ThumbImage : public QWidget {
    Q_OBJECT
public:
    explicit ThumbImage(QWidget *parent);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return picture_; }

signals:
    void pressed();
    void pointerMoved(Qt::MouseButtons buttons);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage picture_; // at most screen-sized: what the stretch starts from
    qint64 sourceKey_ = 0;
    QSize sourceBounds_;
    QPixmap stretched_; // picture_ at the size last painted
};

// The floating preview: the whole picture at a third of the board's size,
// always on top, dragged by its picture. It keeps no game state; it reads
// the main window's working picture and the settings store afresh.
class FrmPreview : public QWidget {
    Q_OBJECT
public:
    // Creating the window is loading it: it stays hidden until shown.
    explicit FrmPreview(MainWindowState &main);
    ~FrmPreview() override;

    // The picture from the main window's working picture, the window sized
    // to a third of it, and the window put on top.
    void LoadImage();
    // The screen changed under the game: the picture and size follow the
    // refitted board, and a window left partly off the screen comes back
    // whole onto it.
    void followScreen();

    ThumbImage *ImgThumb = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Activate();
    void restoreStoredPlace();
    void storePlace();
    QSize systemFrameSize();
    void storePendingPlace();
    void ImgThumb_MouseDown();
    void ImgThumb_MouseMove(Qt::MouseButtons buttons);

    MainWindowState &main_;
    // Between the start of a drag and the next pointer movement the window
    // system moves the window on its own; where it came to rest is stored
    // once the moves pause, or at the latest when the window goes.
    bool dragging_ = false;
    QTimer placeSettled_;
};
