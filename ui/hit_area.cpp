#include "ui/hit_area.h"

#include "platform/platform.h"

#include <QMouseEvent>

HitArea::HitArea(const QString &toolTip, QWidget *parent) : QWidget(parent)
{
    setToolTip(toolTip);
    setMouseTracking(true);
}

void HitArea::mousePressEvent(QMouseEvent *event)
{
    platform().setHandCursor(this);
    clicks_.press(this, event);
    event->accept();
}

void HitArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (clicks_.release(this, event))
        emit clicked();
}

void HitArea::mouseMoveEvent(QMouseEvent *event)
{
    platform().setHandCursor(this);
    event->accept();
}

MenuButton::MenuButton(QWidget *parent) : QLabel(parent)
{
    setMouseTracking(true);
}

void MenuButton::mousePressEvent(QMouseEvent *event)
{
    emit pressed();
    event->accept();
}

// Accepted, so the move does not travel on to the window behind, whose own
// move handler would take the toolbar down again.
void MenuButton::mouseMoveEvent(QMouseEvent *event)
{
    emit pointerMoved();
    event->accept();
}
