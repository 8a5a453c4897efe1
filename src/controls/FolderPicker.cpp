#include "controls/FolderPicker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

QString BrowseForFolder(const QString& title, const QString& rootFolder)
{
    const QString root = rootFolder.isEmpty() ? QStringLiteral("/") : rootFolder;
    if (!QDir(root).exists())
        return {};
    const QString current = QDir::currentPath();
    QString folder =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, root, QFileDialog::ShowDirsOnly);
    QDir::setCurrent(current);
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}
