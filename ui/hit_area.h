#pragma once

#include "ui/click_tracker.h"

#include <QLabel>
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
    ClickTracker clicks_{ClickTracker::OtherButtonPress::Cancels};
};

// The menu button in the corner: a picture that reports the pointer passing
// over it and presses on it. It has no click command; resting on it is what
// brings the toolbar up.
class MenuButton : public QLabel {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent);

signals:
    void pointerMoved();
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};
