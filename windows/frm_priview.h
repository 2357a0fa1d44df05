#pragma once

#include <QWidget>

class FrmMain;

// The floating preview: the whole picture at a third of the board's size,
// always on top, dragged by its picture.
class FrmPriview : public QWidget {
    Q_OBJECT
public:
    explicit FrmPriview(FrmMain &main);

    void LoadImage();

private:
    FrmMain &main_;
};
