/*
 * Lets the user pick a folder and returns its path with a closing slash.
 */
#include "controls/FolderPicker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

QString BrowseForFolder(const QString& aTitle, const QString& aRootFolder)
{
    const QString root = aRootFolder.isEmpty() ? QStringLiteral("/") : aRootFolder;
    if (!QDir(root).exists())
        return {};
    // Kept and set again after the dialog, so relative paths used elsewhere keep their meaning
    // whatever the dialog does.
    const QString current = QDir::currentPath();
    QString folder =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), aTitle, root, QFileDialog::ShowDirsOnly);
    QDir::setCurrent(current);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
