#pragma once

#include <QDialog>

class FrmMain;

// The settings dialog: reopening, tile borders, transparency, level.
class FrmSettings : public QDialog {
    Q_OBJECT
public:
    explicit FrmSettings(FrmMain &main);

private:
    FrmMain &main_;
};
