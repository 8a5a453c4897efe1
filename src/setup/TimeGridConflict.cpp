/*
 * Builds a warning box on the stack, runs it modally under the anchor widget and hands back the
 * button pressed.
 */
#include "setup/TimeGridConflict.h"

#include "controls/TxtRscAdapter.h"

#include <QWidget>

QMessageBox::StandardButton AskTimeGridConflict(QWidget* aAnchor, const TTxtRscAdapter& aTexts,
                                                const char* aQuestionKey)
{
    QMessageBox box(QMessageBox::Warning, aAnchor->window()->windowTitle(),
                    aTexts.Text("MsgConflictZeroSnapTimeGrid") + QStringLiteral("\n\n") + aTexts.Text(aQuestionKey),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, aAnchor);
    box.setObjectName(QStringLiteral("TimeGridConflict"));
    box.adjustSize();
    // The point (0, height) is the anchor's lower left corner, mapped to screen coordinates.
    box.move(aAnchor->mapToGlobal(QPoint(0, aAnchor->height())));
    return QMessageBox::StandardButton(box.exec());
}
