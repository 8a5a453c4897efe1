#pragma once
// The tool dock: a panel of the main window into which display windows are docked side by side,
// each in a bordered container with a splitter behind it. A docked window keeps the width it
// chooses; the container follows it twice a second.
#include <QFrame>
#include <QPointer>

class QSplitter;
class QTimer;

class TMyContainerPanel : public QFrame {
    Q_OBJECT
public:
    explicit TMyContainerPanel(QWidget* aParent);

    QWidget* Form() const { return form; }
    // Takes the form into the inner panel and sizes the container to it.
    void SetForm(QWidget* aForm);
    // Makes the container as wide as its form again when the form changed its width.
    void FollowFormWidth();

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    // The form fills the inner panel.
    void InnerResize();
    void SetWidth(int aWidth);

    QWidget* inner;
    QPointer<QWidget> form;
    bool resizing = false;   // the form's size is being set from here
};

class TArvMainToolDockPanel : public QWidget {
    Q_OBJECT
public:
    explicit TArvMainToolDockPanel(QWidget* aParent);

    // Docks the form behind those docked already; nothing for none or a form docked already.
    void Dock(QWidget* aForm);
    // Takes the form out again, parentless and hidden; false when it was not docked.
    bool Undock(QWidget* aForm);
    bool IsEmpty() const;
    bool IsDocked(const QWidget* aForm) const;
    void TimerTick();

private:
    // The containers in the order they are docked.
    QList<TMyContainerPanel*> Containers() const;
    TMyContainerPanel* ContainerOf(const QWidget* aForm) const;

    QSplitter* splitter;
    QWidget* freeArea = nullptr;   // made on the first docking, always last
    QTimer* timer;
};
