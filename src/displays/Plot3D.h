#pragma once
// A perspective projection of a 3-D scene onto a canvas: the viewer's position, three rotations
// and a division by depth turn scene points into pixels, where lines, texts and filled curve
// areas are drawn at once. It holds no scene; without a canvas the drawing calls only project.
#include <QColor>
#include <QPoint>

#include <span>

class QPainter;
class QString;

struct TPoint3D {
    float x = 0, y = 0, z = 0;
};

class TPlot3D {
public:
    // Points at or behind the viewer land this far from the centre.
    static constexpr int FarAway = 30000;

    QPainter* Canvas() const { return canvas; }
    // The canvas takes the pen colour for its pen and text, the fill colour for its brush.
    void SetCanvas(QPainter* aCanvas);
    QColor PenColor() const { return penColor; }
    void SetPenColor(const QColor& aColor);
    QColor FillColor() const { return fillColor; }
    void SetFillColor(const QColor& aColor);
    float Zoom() const { return zoom; }
    void SetZoom(float aZoom);

    void SetSize(int aWidth, int aHeight);
    // Degrees; each is taken to 0..360 at a thousandth of a degree.
    void SetRotation(double aX, double aY, double aZ);
    void SetViewPoint(const TPoint3D& aPosition);

    QPoint Project(const TPoint3D& aPoint) const;
    void MoveTo(const TPoint3D& aPoint);
    void LineTo(const TPoint3D& aPoint);
    // Vertical alignment 1: the text sits on the point, 2: centred on it; horizontal alignment
    // 1: it ends at the point, 2: centred; 0 puts its top-left corner at the point.
    void TextOut(const TPoint3D& aPoint, const QString& aText, int aVAlign, int aHAlign);
    // The curve closed down to BaseY at height 0 and filled.
    void CurveArea(std::span<const TPoint3D> aPoints, float aBaseY);

private:
    void ApplyColours();
    void Scales();

    QPainter* canvas = nullptr;
    QColor penColor = Qt::black;
    QColor fillColor = Qt::white;
    float zoom = 1.0f;
    int width = 100, height = 100;
    int centreX = 50, centreY = 50;
    double sx = 50, sy = 50;
    // Cosine and sine of the turns about x, y and z.
    double cosX = 1, sinX = 0, cosY = 1, sinY = 0, cosZ = 1, sinZ = 0;
    TPoint3D viewer;
    TPoint3D pen;
    QPoint penPixel;
};
