#pragma once
// A place in a layout for a label whose text changes many times a second (the time panels while
// playing or recording). A label's new text makes the whole window lay itself out again, which
// costs far more than drawing the text; inside this place it asks only the place, which passes
// the request on when the label needs another size (a longer time, another font).
#include <QSize>
#include <QWidget>

class QLabel;

class TLabelPlace : public QWidget {
public:
    // Takes Label (styled, its minimum size set) as its child, with its size policy and minimum
    // size; the label fills the place.
    TLabelPlace(QWidget* aParent, QLabel* aLabel);

    QSize sizeHint() const override { return hint; }
    QSize minimumSizeHint() const override { return minimumHint; }

protected:
    bool event(QEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    QLabel* label;
    QSize hint;
    QSize minimumHint;
};
