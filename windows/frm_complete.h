#pragma once

#include <QDialog>

class FrmMain;

// The congratulation window that ends a won game.
class FrmComplete : public QDialog {
    Q_OBJECT
public:
    explicit FrmComplete(FrmMain &main);

private:
    FrmMain &main_;
};
