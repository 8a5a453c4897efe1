/*
 * Builds a dialog that shows an exception's class and message and the object whose event raised
 * it, with one button that ends the process and one that closes the window. ShowExceptionWindow is
 * the way in: it logs, makes the window if none is up, fills it through ShowException and shows
 * it. The constructor sets no captions, so ShowException has to run before the window appears.
 */
#include "mainwindow/ExceptionForm.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

QPointer<TExceptionForm> showing;   // null again once the window is gone

// The texts are loaded at the first call and kept, so a language change after that does not reach
// this window.
QString Text(const char* aKey)
{
    static const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    return TxtRscToQString(texts.GetText(aKey));
}

QString ClassName(const std::exception& aException)
{
    // typeid on a reference to a polymorphic type gives the class actually thrown, such as
    // std::runtime_error, and not std::exception.
    const char* mangled = typeid(aException).name();
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. If it fails, the
    // mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                           &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

}   // namespace

TExceptionForm::TExceptionForm(QWidget* aOwner) : QDialog(aOwner)
{
    setObjectName("ExceptionForm");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The window deletes itself, so it must be made with new; the deletion also sets the showing
    // pointer back to null.
    setAttribute(Qt::WA_DeleteOnClose);
    exceptionMemo = new QPlainTextEdit(this);
    exceptionMemo->setObjectName("ExceptionMemo");
    exceptionMemo->setReadOnly(true);
    label2 = new QLabel(this);
    label2->setObjectName("Label2");
    senderLabel = new QLabel(this);
    senderLabel->setObjectName("SenderLabel");
    button1 = new QPushButton(this);
    button1->setObjectName("Button1");
    button2 = new QPushButton(this);
    button2->setObjectName("Button2");
    // Enter therefore goes on with the program and does not end it.
    button2->setDefault(true);

    auto* senderRow = new QHBoxLayout;
    senderRow->addWidget(label2);
    senderRow->addWidget(senderLabel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button1);
    buttons->addWidget(button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(exceptionMemo);
    layout->addLayout(senderRow);
    layout->addLayout(buttons);
    resize(460, 260);

    // Ending at once is the point: the program's state is not to be trusted any more.
    connect(button1, &QPushButton::clicked, [] { std::_Exit(0); });
    connect(button2, &QPushButton::clicked, this, &QDialog::close);
}

QString TExceptionForm::SenderText(const QObject* aSender)
{
    if (!aSender)
        return "unknown";
    if (const auto* w = qobject_cast<const QWidget*>(aSender)) {
        // A top-level widget is its own window and gets no prefix. A control "Button1" on
        // "ExceptionForm" gives "TWinControl = ExceptionForm.Button1", the form itself
        // "TWinControl = ExceptionForm".
        const QWidget* form = w->window();
        const QString prefix = form != w ? form->objectName() + "." : QString();
        return "TWinControl = " + prefix + w->objectName();
    }
    return "TComponent.name = " + aSender->objectName();
}

void TExceptionForm::ShowException(const QObject* aSender, const std::exception& aException)
{
    setWindowTitle(Text("Exception"));
    button1->setText(Text("TerminateApp"));
    button2->setText(Text("TryToContinue"));
    label2->setText(Text("Module"));
    // The texts are copied into the memo, so the exception need not outlive this call.
    exceptionMemo->setPlainText(ClassName(aException) + "\n" + QString::fromUtf8(aException.what()));
    senderLabel->setText(SenderText(aSender));
}

void ShowExceptionWindow(const QObject* aSender, const std::exception& aException)
{
    // Logged before the test below, so an exception that gets no window still leaves a trace.
    std::fprintf(stderr, "exception in an event handler: %s\n", aException.what());
    if (showing)
        return;
    showing = new TExceptionForm;   // deletes itself on close
    showing->ShowException(aSender, aException);
    // Asked before show(), while the active window is still another one. With its centre at (500,
    // 400) and this dialog at 460 by 260, whose own centre is (229, 129), the top left corner
    // lands at (271, 271).
    if (QWidget* main = QApplication::activeWindow())
        showing->move(main->geometry().center() - showing->rect().center());
    showing->show();
}
