/*
 * Keeps the control that took the last left press, so that a later release can be matched against
 * it.
 */
#include "ui/click_tracker.h"

#include <QMouseEvent>
#include <QWidget>

void ClickTracker::press(const QWidget *control, const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = control;
    else if (otherButtons_ == OtherButtonPress::Cancels)
        pressed_ = nullptr;
}

bool ClickTracker::release(const QWidget *control, const QMouseEvent *event)
{
    // This assumes the event was delivered to control, so its local position is what rect() is
    // tested against.
    const bool click = pressed_ && pressed_ == control && event->button() == Qt::LeftButton
                       && control->rect().contains(event->position().toPoint());
    pressed_ = nullptr;
    return click;
}
