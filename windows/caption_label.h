#pragma once

#include <QLabel>

// A caption label of the secondary windows: its text ends at the label's
// right edge and reads left to right as a whole, whatever its letters.
//
// A plain QLabel takes the paragraph direction from the first strong
// letter of its text and mirrors a right alignment for right-to-left text.
// The Persian captions that open with their colon (":سطح بازى") would then
// show the colon at the far right, away from what it introduces, and a
// Persian notice would end up at the left edge. Laid out left to right,
// the colon stands at the left end, next to the control it introduces.
class CaptionLabel : public QLabel {
public:
    CaptionLabel(const QString &text, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
