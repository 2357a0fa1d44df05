#pragma once

#include <QDialog>

class FrmMain;

// The about window: banner, version, the maker's link.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(FrmMain &main);

private:
    FrmMain &main_;
};
