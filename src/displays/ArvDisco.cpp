/*
 * Draws letters that ride a sine wave and light up with the audio's bands, over a field of flying
 * stars in the upper half, with an optional picture below. FeedFromBuffer passes audio to the
 * engine and redraws the letters, while a timer moves the stars and sets tick. The next letter
 * drawing uses up that tick to move the wave on. Both draw into the paint box's one bitmap, which
 * a resize replaces and repaints.
 */
#include "displays/ArvDisco.h"

#include "foundation/ArvCfg.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

// DrawLetters takes one letter per band, so the word needs at least TDiscoEngine::Bands
// characters.
constexpr const char* Word = "AURIVESTRA";
// Red, green and blue factors for the band's brightness: the second band at brightness 200 gives
// 200, 100, 0.
constexpr std::array<std::array<double, 3>, TDiscoEngine::Bands> BandColours{{{1, 0, 0},
                                                                              {1, 0.5, 0},
                                                                              {1, 0.8, 0},
                                                                              {1, 1, 0},
                                                                              {0.7, 1, 0},
                                                                              {0, 1, 0},
                                                                              {0, 1, 0.7},
                                                                              {0, 1, 1},
                                                                              {0, 0.75, 1},
                                                                              {0, 0, 1}}};

}   // namespace

const TDisplayFrameTraits TDiscoForm::Traits{"DiscoDisplay", {500, 300}, {200, 150}, true};

TDiscoForm::TDiscoForm(QWidget* aOwner, const TMDIPlacement& aPlacement)
    : QWidget(aOwner), frame(*this, Traits, aPlacement)
{
    setObjectName("DiscoForm");
    setWindowTitle("Disco Space");
    paintBox = frame.BuildLayout("DiscoPaintBox");
    // The picture is optional: a missing or damaged one leaves the lower half black.
    picture.load(QString::fromStdString(GetProgramFolder() + "discomixer.jpg"), "JPEG");
    paintBox->OnResize = [this] {
        // At least one pixel each way, because a QImage of zero size is null and cannot be painted
        // on. Its pixels start uninitialised, hence the repaint that follows.
        paintBox->Bitmap = QImage(paintBox->size().expandedTo({1, 1}), QImage::Format_RGB32);
        PaintBackground();
    };
    paintBox->OnDoubleClick = [this](QMouseEvent*) { frame.DoubleClick(); };
    frame.StartTicks(1000, [this] {
        if (!window()->isMinimized())
            engine.Tick();
    });
    auto* starTimer = new QTimer(this);
    starTimer->setInterval(55);
    connect(starTimer, &QTimer::timeout, this, &TDiscoForm::MoveStars);
    starTimer->start();
}

void TDiscoForm::PaintBackground()
{
    QImage& bitmap = paintBox->Bitmap;
    QPainter canvas(&bitmap);
    canvas.fillRect(QRect(0, 0, bitmap.width(), bitmap.height() / 2), Qt::black);
    // The fill has wiped the stars, so their remembered positions no longer need erasing.
    drawnStars = {};
    // An odd height gives its extra row to this half: of 301 rows, 150 are above and 151 here.
    const QRect lower(0, bitmap.height() / 2, bitmap.width(), bitmap.height() - bitmap.height() / 2);
    if (picture.isNull())
        canvas.fillRect(lower, Qt::black);
    else
        canvas.drawImage(lower, picture);
    paintBox->update();
}

void TDiscoForm::FeedFromBuffer(const TStereoSample* aFrames, int64_t aCount)
{
    if (window()->isMinimized())
        return;
    // Fed before the paintable check, so the engine still follows the sound when nothing can be
    // drawn.
    engine.Feed(aFrames, aCount);
    if (frame.Paintable(*paintBox))
        DrawLetters();
}

void TDiscoForm::DrawLetters()
{
    QImage& bitmap = paintBox->Bitmap;
    const int w = bitmap.width(), h = bitmap.height();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    // A 500 by 300 bitmap gives 0.16 * 500 = 80 pixels. The lower bound of 1 is there because Qt
    // refuses a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::nearbyint(0.16 * std::min(w, 2 * h)))));
    QPainter canvas(&bitmap);
    canvas.setFont(font);
    const QFontMetrics metrics(font);
    const int wordWidth = metrics.horizontalAdvance(Word), wordHeight = metrics.height();
    // The wave advances at most one step per star move, however often audio arrives. It runs
    // through 0..249, so 250 steps make one cycle.
    if (tick)
        phase = phase >= 249 ? 0 : phase + 1;
    for (int i = 0; i < TDiscoEngine::Bands; ++i) {
        // The letter's centre swings between 0.10 and 0.40 of the height, which is 30 to 120 for a
        // height of 300. Dividing by 9 spreads one full wave over ten letters, so the first and
        // the last move together.
        const int y =
            int(std::nearbyint((0.15 * std::sin(2 * M_PI * (i / 9.0 + phase / 250.0)) + 0.25) * h)) - wordHeight / 2;
        const int x = int(std::nearbyint(i * 0.98 * w / 10)) + 3;
        const int q = engine.Brightness(i);
        const auto& c = BandColours[size_t(i)];
        const QRect clip(QPoint(x, y), QPoint(x + wordWidth, std::min(y + wordHeight, h / 2)));
        canvas.setClipRect(clip);
        if (tick)
            canvas.fillRect(QRect(x, y, metrics.horizontalAdvance(QChar(Word[i])), wordHeight), Qt::black);
        canvas.setPen(
            QColor(int(std::nearbyint(q * c[0])), int(std::nearbyint(q * c[1])), int(std::nearbyint(q * c[2]))));
        canvas.drawText(x, y + metrics.ascent(), QString(QChar(Word[i])));
    }
    tick = false;
    paintBox->update();
}

void TDiscoForm::DrawStar(const TStar& aStar, int aIndex, QRgb aColour)
{
    QImage& bitmap = paintBox->Bitmap;
    const int w = bitmap.width(), h = bitmap.height();
    // Dividing by the index gives the depth: for an X of 600, a divisor of 6 lands 100 pixels
    // right of the centre and a divisor of 5 lands 120. The vertical centre is the middle of the
    // upper half.
    const int sx = int(std::nearbyint(double(aStar.X) / (aIndex + 1))) + w / 2;
    const int sy = int(std::nearbyint(double(aStar.Y) / (aIndex + 1))) + h / 4;
    if (sx < 1 || sy <= 0 || sx >= w || sy >= h / 2)
        return;
    const auto set = [&](int aX, int aY) {
        if (aX >= 0 && aX < w && aY >= 0 && aY < h)
            bitmap.setPixel(aX, aY, aColour);
    };
    set(sx, sy);
    if (aStar.Big)
        for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            set(sx + d.x(), sy + d.y());
}

void TDiscoForm::MoveStars()
{
    if (window()->isMinimized() || !frame.Paintable(*paintBox))
        return;
    const int w = paintBox->Bitmap.width(), h = paintBox->Bitmap.height();
    // Each star moves one slot down, which lowers its divisor in DrawStar and drives it outwards.
    // The first one drops out and the last slot is free for a new star.
    std::copy(stars.begin() + 1, stars.end(), stars.begin());
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> pick(0, 9);
    TStar& star = stars.back();
    star.X = int(std::nearbyint((unit(random) - 0.5) * 50 * w));
    star.Y = int(std::nearbyint((unit(random) - 0.5) * 50 * h));
    const int n = pick(random);
    static constexpr std::array<QRgb, 10> Colours{0xFFFF00FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                  0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF7F7F7F, 0xFF7F7F7F};
    star.Colour = Colours[size_t(n)];
    // Three picks in ten make a big star: the yellow, the cyan and one of the five whites.
    star.Big = n == 1 || n == 2 || n == 7;
    for (int i = 0; i < int(stars.size()); ++i) {
        // Painting the old star black at its old index reaches the same pixels it was drawn on.
        DrawStar(drawnStars[size_t(i)], i, 0xFF000000);
        DrawStar(stars[size_t(i)], i, stars[size_t(i)].Colour);
    }
    drawnStars = stars;
    paintBox->update();
    // Lets the next DrawLetters move the wave and clear the letter cells.
    tick = true;
}
