/*
 * Adds a pair of arrow buttons to a line edit and filters what may be typed, cut or pasted. The
 * arrows and the Up and Down keys end in the same UpClick and DownClick. A text change first
 * recolours the background according to IsValueValid and then emits OnChange, and losing the focus
 * writes the value back. The buttons lie inside the edit without a layout to hold them there, so
 * each resize places them again.
 */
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

QToolButton* MakeHalf(QWidget* aParent, Qt::ArrowType aArrow)
{
    auto* b = new QToolButton(aParent);
    b->setArrowType(aArrow);
    // Repeats clicked while the arrow is held, so stepping goes on. With no focus policy the arrow
    // leaves the focus in the edit, and a click on it does not set off focusOutEvent.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}
}   // namespace

TVclxCustomSpinEdit::TVclxCustomSpinEdit(QWidget* aOwner) : QLineEdit(aOwner)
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

    // Read before UpdateColor can put errorColor into the palette.
    normalColor = palette().color(QPalette::Base);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Set before textChanged is connected, so the initial text does not emit OnChange.
    setText(QStringLiteral("0"));
    connect(this, &QLineEdit::textChanged, this, [this] {
        UpdateColor();
        emit OnChange();
    });
    // 15 + 3 = 18 pixels on the right keep the text clear of the arrows.
    setTextMargins(0, 0, SpinButtonWidth + 3, 0);
    ApplyMinimumHeight();
    PlaceButtons();
}

void TVclxCustomSpinEdit::SetEditorEnabled(bool aValue)
{
    editorEnabled = aValue;
    setAcceptDrops(aValue);
}

void TVclxCustomSpinEdit::SetColor(const QColor& aValue)
{
    // Remembered even while the text is invalid; it then shows once the text is valid again.
    normalColor = aValue;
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

void TVclxCustomSpinEdit::keyPressEvent(QKeyEvent* aEvent)
{
    if (aEvent->key() == Qt::Key_Up || aEvent->key() == Qt::Key_Down) {
        if (aEvent->key() == Qt::Key_Up)
            UpClick();
        else
            DownClick();
        aEvent->accept();
        return;
    }
    // Tested before the typed text, since these keys may carry a control character that would go
    // to IsValidChar. When editing is off they are accepted without effect, so no parent acts on
    // them.
    const bool editing =
        aEvent->matches(QKeySequence::Paste) || aEvent->matches(QKeySequence::Cut) || aEvent->key() == Qt::Key_Delete;
    if (editing) {
        if (!editorEnabled || isReadOnly()) {
            aEvent->accept();
            return;
        }
        QLineEdit::keyPressEvent(aEvent);
        return;
    }
    const QString typed = aEvent->text();
    if (typed.size() == 1) {
        QChar key = typed.front();
        if (!IsValidChar(key)) {
            QApplication::beep();
            aEvent->accept();
            return;
        }
        // IsValidChar may replace the key as well as judge it; the base class then gets a copy of
        // the event with the new character.
        if (key != typed.front()) {
            QKeyEvent rewritten(aEvent->type(), aEvent->key(), aEvent->modifiers(), QString(key),
                                aEvent->isAutoRepeat(), aEvent->count());
            QLineEdit::keyPressEvent(&rewritten);
            // Qt looks at the original event to decide whether the key goes on to the parent.
            aEvent->setAccepted(rewritten.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(aEvent);
}

void TVclxCustomSpinEdit::focusOutEvent(QFocusEvent* aEvent)
{
    // Comes before the base class, which may emit editingFinished.
    WriteBackValue();
    QLineEdit::focusOutEvent(aEvent);
}

void TVclxCustomSpinEdit::contextMenuEvent(QContextMenuEvent* aEvent)
{
    QMenu* menu = createStandardContextMenu();
    // The actions are found by object name, which does not depend on the language of the menu.
    if (!editorEnabled)
        for (QAction* a : menu->actions())
            if (a->objectName() == u"edit-paste" || a->objectName() == u"edit-cut" ||
                a->objectName() == u"edit-delete" || a->objectName() == u"edit-undo" || a->objectName() == u"edit-redo")
                a->setEnabled(false);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(aEvent->globalPos());
}

void TVclxCustomSpinEdit::ApplyMinimumHeight()
{
    const int fontHeight = fontMetrics().height();
    const int systemFontHeight = QFontMetrics(QApplication::font()).height();
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // With a border of 1 and both fonts 16 high this is 4 + 16 + 4 + 2 = 26. The smaller font sets
    // the padding, so a 24-high font needs 34.
    setMinimumHeight(4 * border + fontHeight + std::min(fontHeight, systemFontHeight) / 4 + 2);
}

void TVclxCustomSpinEdit::PlaceButtons()
{
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // An edit of 100 x 26 with a frame of 2 puts the arrows at x = 83, y = 2, 22 high; an edit
    // lower than its frame gets height 0.
    spinButton->setGeometry(width() - SpinButtonWidth - frame, frame, SpinButtonWidth,
                            std::max(height() - 2 * frame, 0));
}

void TVclxCustomSpinEdit::resizeEvent(QResizeEvent* aEvent)
{
    QLineEdit::resizeEvent(aEvent);
    PlaceButtons();
}

void TVclxCustomSpinEdit::changeEvent(QEvent* aEvent)
{
    QLineEdit::changeEvent(aEvent);
    if (aEvent->type() == QEvent::FontChange)
        ApplyMinimumHeight();
}
