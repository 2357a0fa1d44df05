#pragma once

class QMouseEvent;
class QWidget;

// A click on a control is a left press on it followed by a left release
// inside it; a release outside, after the pointer was dragged off, clicks
// nothing. One tracker can serve a group of controls: a press on one of them
// starts over there, and only that control's release can complete it.
class ClickTracker {
public:
    // What a press of another button does to a left press in progress.
    enum class OtherButtonPress { Cancels, Ignored };

    explicit ClickTracker(OtherButtonPress otherButtons) : otherButtons_(otherButtons) {}

    void press(const QWidget *control, const QMouseEvent *event);
    // True when this release completes a click on control. Any release ends
    // the press in progress.
    bool release(const QWidget *control, const QMouseEvent *event);

private:
    OtherButtonPress otherButtons_;
    // Only compared, never followed: the control may be gone by now.
    const QWidget *pressed_ = nullptr;
};
