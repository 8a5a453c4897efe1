#pragma once
#include "help/HtmlHelpHandler.h"

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class THelpButtonForm;

// The one object through which the program uses help: it holds the hot keys and the mouse hot
// key, turns them into help requests for the window under the focus or the mouse, defers each
// request by 55 ms so that the triggering event is finished first, and hands everything else
// to its handler. Its owner installs it as the application's event filter.
class THtmlHelp : public QObject {
    Q_OBJECT
public:
    static constexpr int DeferMs = 55;

    explicit THtmlHelp(QObject* aOwner);
    ~THtmlHelp() override;

    THtmlHelpHandler& Handler() { return *handler; }

    bool Modal = false;
    // The program's main window; without one (help-only mode) requests run at once.
    QPointer<QWidget> MainWindow;
    bool CanESC = true;
    // Key 0: no hot key. F1 asks for the control under the focus (climbing to its window until
    // a key has a page), Ctrl+F1 for the window.
    QKeyCombination HotKeyDevelopmentKit = QKeyCombination(Qt::Key(0));
    QKeyCombination HotKeyContent = QKeyCombination(Qt::ShiftModifier, Qt::Key_F1);
    QKeyCombination HotKeyWindow = QKeyCombination(Qt::ControlModifier, Qt::Key_F1);
    QKeyCombination HotKeyControl = QKeyCombination(Qt::Key_F1);
    QKeyCombination HotKeyMenu = QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_F1);
    Qt::MouseButton HotMouseButton = Qt::RightButton;
    Qt::KeyboardModifiers HotMouseShiftState = Qt::ShiftModifier | Qt::ControlModifier;

    void ShowContent();
    void ShowIndex();
    void ShowSearch();
    void ShowTopic(const QString& aPage);
    void ShowWindowHelp(QWidget* aWindow);
    void ShowControlHelp(QWidget* aWindow, std::optional<QPoint> aScreenPoint);
    void ShowSelectMenu(QWidget* aWindow, std::optional<QPoint> aClientPoint);
    void CloseHelp();
    // Flags: 1 exit choice in the sub-form, 4 Escape and clicks elsewhere remove the button,
    // 8 opens active, 16 places it at (leftOrPosition, top), else leftOrPosition is a screen corner.
    void ShowHelpButton(bool aVisible, int aFlags, int aLeftOrPosition, int aTop, QWidget* aParent);
    THelpButtonForm* HelpButton() const;
    // Shows the notice for a second, then switches the development kit.
    void SwitchDevelopmentKit(bool aOn);
    // The event filter; true when the event is handled.
    bool ProcessMessage(QObject* aWatched, QEvent* aEvent);
    // Whether a request waits for its timer.
    bool Busy() const { return busy; }
    QTimer* DeferTimer() const { return deferTimer; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void Defer(std::function<void()> aRequest, bool aAlwaysTimer = false);
    bool ProcessKey(QWidget* aWindow, const QKeyEvent& aKey);
    bool TakenByPopup(const QKeyEvent& aEscape);
    void NoteEscapeForPopup(const QEvent& aEvent);

    THtmlHelpHandler* handler;
    QTimer* deferTimer;
    std::function<void()> pending;
    bool busy = false;
    // The Escape a drop-down took, by its time, until its key comes up again: it passes on to
    // the drop-down's owners once the drop-down has closed, and is theirs no more than it is the
    // help's. A drop-down may close on the question whether the key is a shortcut, before the
    // press itself comes.
    std::optional<ulong> popupEscapeTime;
    QPointer<THelpButtonForm> helpButton;
};
