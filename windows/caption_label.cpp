/*
 * Draws the label's text itself, so that its alignment is never mirrored and its layout always
 * runs left to right.
 */
#include "windows/caption_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

CaptionLabel::CaptionLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CaptionLabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    // AlignAbsolute keeps "right" meaning the right edge, and TextForceLeftToRight overrides the
    // direction taken from the text's letters.
    const int flags = int(alignment()) | Qt::AlignAbsolute | Qt::TextForceLeftToRight;
    style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), text(), foregroundRole());
}
