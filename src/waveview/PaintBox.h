#pragma once
#include "waveview/Canvas.h"

#include <QWidget>

// A window area that shows its canvas: whatever is drawn into the canvas appears once the
// drawer reports the changed part. A resize keeps the picture where it fits and fills the rest
// with Color; OnResize then asks the owner to paint the new size.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* aOwner = nullptr);

    // Sized like the box, also before the box is first shown.
    TCanvas& Canvas();
    // The box's own colour and the colour of its font, which wave views use for rulers and scales.
    QColor Color() const;
    void SetColor(const QColor& aValue);
    QColor FontColor() const;
    void SetFontColor(const QColor& aValue);

signals:
    void OnResize();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TCanvas canvas;
};
