#include "controls/VclxCustomSpinEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int SpinButtonWidth = 15;
constexpr int SpinButtonHeight = 17;

QToolButton* MakeHalf(QWidget* parent, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}
}   // namespace

TVclxCustomSpinEdit::TVclxCustomSpinEdit(QWidget* owner) : QLineEdit(owner)
{
    spinButton = new QWidget(this);
    spinButton->setObjectName(QStringLiteral("SpinButton"));
    spinButton->resize(SpinButtonWidth, SpinButtonHeight);
    auto* box = new QVBoxLayout(spinButton);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    upButton = MakeHalf(spinButton, Qt::UpArrow);
    downButton = MakeHalf(spinButton, Qt::DownArrow);
    box->addWidget(upButton);
    box->addWidget(downButton);
    connect(upButton, &QToolButton::clicked, this, [this] { UpClick(); });
    connect(downButton, &QToolButton::clicked, this, [this] { DownClick(); });

    normalColor = palette().color(QPalette::Base);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
    connect(this, &QLineEdit::textChanged, this, [this] {
        UpdateColor();
        emit OnChange();
    });
    setTextMargins(0, 0, SpinButtonWidth + 3, 0);
    ApplyMinimumHeight();
    PlaceButtons();
}

void TVclxCustomSpinEdit::SetEditorEnabled(bool value)
{
    editorEnabled = value;
    setAcceptDrops(value);
}

void TVclxCustomSpinEdit::SetColor(const QColor& value)
{
    normalColor = value;
    UpdateColor();
}

void TVclxCustomSpinEdit::SetErrorColor(const QColor& value)
{
    errorColor = value;
    UpdateColor();
}

void TVclxCustomSpinEdit::UpdateColor()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, IsValueValid() ? normalColor : errorColor);
    setPalette(pal);
}

bool TVclxCustomSpinEdit::RefuseStep() const
{
    if (isReadOnly())
        QApplication::beep();
    return isReadOnly();
}

void TVclxCustomSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        if (event->key() == Qt::Key_Up)
            UpClick();
        else
            DownClick();
        event->accept();
        return;
    }
    const bool editing =
        event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) || event->key() == Qt::Key_Delete;
    if (editing) {
        if (!editorEnabled || isReadOnly()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1) {
        QChar key = typed.front();
        if (!IsValidChar(key)) {
            QApplication::beep();
            event->accept();
            return;
        }
        if (key != typed.front()) {
            QKeyEvent rewritten(event->type(), event->key(), event->modifiers(), QString(key), event->isAutoRepeat(),
                                event->count());
            QLineEdit::keyPressEvent(&rewritten);
            event->setAccepted(rewritten.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TVclxCustomSpinEdit::focusOutEvent(QFocusEvent* event)
{
    WriteBackValue();
    QLineEdit::focusOutEvent(event);
}

void TVclxCustomSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!editorEnabled)
        for (QAction* a : menu->actions())
            if (a->objectName() == u"edit-paste" || a->objectName() == u"edit-cut" ||
                a->objectName() == u"edit-delete" || a->objectName() == u"edit-undo" || a->objectName() == u"edit-redo")
                a->setEnabled(false);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TVclxCustomSpinEdit::ApplyMinimumHeight()
{
    const int fontHeight = fontMetrics().height();
    const int systemFontHeight = QFontMetrics(QApplication::font()).height();
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    setMinimumHeight(4 * border + fontHeight + std::min(fontHeight, systemFontHeight) / 4 + 2);
}

void TVclxCustomSpinEdit::PlaceButtons()
{
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    spinButton->setGeometry(width() - SpinButtonWidth - frame, frame, SpinButtonWidth,
                            std::max(height() - 2 * frame, 0));
}

void TVclxCustomSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}

void TVclxCustomSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ApplyMinimumHeight();
}
