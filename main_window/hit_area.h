#pragma once

#include <QWidget>

// An invisible clickable area over a picture (the toolbar's buttons): shows
// a tooltip and the hand cursor, and reports clicks.
class HitArea : public QWidget {
    Q_OBJECT
public:
    HitArea(const QString &toolTip, QWidget *parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
};
